/*
 * Fills a store with made-up deployments, 90 seconds of service time apart, the oldest first. Each
 * is started in the past, driven through the state machine at past times, brought up to `now`, and
 * only then given its ids and handed to the store. Remainders of the index choose the variants, so
 * nothing is random.
 */
#include "seed.h"

#include <cstdio>

#include "machine.h"

namespace korvane::sim {

void seedDeployments(Store& store, const std::string& space, int count, ServiceTime now) {
  const Environment& env = store.environment();
  // A fixed seed; the order of the id calls below also decides which ids come out.
  IdSource ids(0x6b6f7276616e65ULL);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d", i);
    CreateSpec spec;
    spec.label = std::string("seed-") + name;
    spec.description = i % 2 ? "seeded deployment " + std::to_string(i) : "";
    spec.groupA = std::string("app-") + name + "-v1";
    spec.groupB = std::string("app-") + name + "-v2";
    spec.algorithm = i % 3 == 0 ? Algorithm::Rorb : Algorithm::Rb;
    spec.autoTransition = i % 5 != 0;
    // With a count of 100, the first is 9000 seconds old and the last 90.
    const ServiceTime created = now - seconds(90LL * (count - i));
    Deployment d = startDeployment(spec, env, space, created);
    if (!spec.autoTransition && (count - i) * 90LL > 1800) {  // older manual ones were stepped through
      ServiceTime t = created;
      for (int phase = 0; phase < 4 && d.status == Status::InProgress; ++phase) {
        t += seconds(phase == 0 ? 1 : d.phases[static_cast<std::size_t>(phase)].desiredSeconds);
        advance(d, t, env);
        step(d, StepSpec{phase, phase + 1, StepType::Normal}, t);
      }
    }
    const long long age = 90LL * (count - i);  // seconds between creation and now
    // The first match wins: index 221, divisible by 13 and 17, is aborted, not paused. The age
    // limits keep each event before `now`.
    if (i % 13 == 0 && age > 200) {
      advance(d, created + seconds(200), env);
      abort(d, static_cast<int>(d.currentPhase), created + seconds(200));
    } else if (i % 17 == 0 && age > 100) {
      advance(d, created + seconds(100), env);
      pause(d, created + seconds(100));
    } else if (i % 29 == 0 && age > 150) {
      advance(d, created + seconds(150), env);
      fail(d, created + seconds(150), "Instance 1 of " + spec.groupB + " crashed while starting");
    }
    advance(d, now, env);
    d.id = ids.deploymentId();
    d.groupA.guid = ids.guid();
    d.groupB.guid = ids.guid();
    store.adopt(std::move(d));
  }
  store.persist();
}

}  // namespace korvane::sim
