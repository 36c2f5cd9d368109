// The deployment state machine driven with explicit service times.
#include <gtest/gtest.h>

#include "machine.h"

namespace korvane::sim {
namespace {

// The LL suffixes keep the product in 64 bits: 1.8e18 nanoseconds fits under the signed limit of
// about 9.2e18. The moment is 2027-01-15T08:00:00Z, which the formatting check further down relies
// on.
const ServiceTime T0 = fromEpochNanos(1'800'000'000LL * 1'000'000'000LL);
ServiceTime at(long long s) {
  return T0 + seconds(s);
}

// The durations are those of Rampup, Test and Rampdown, so an automatic deployment started at T0
// changes phase at 300, 1200 and 1500 s. The numbers in the tests below follow from these three;
// changing one shifts them.
CreateSpec spec(Algorithm a, bool automatic) {
  CreateSpec s;
  s.label = "web";
  s.groupA = "web-v1";
  s.groupB = "web-v2";
  s.algorithm = a;
  s.autoTransition = automatic;
  s.durations = {300, 900, 300};
  return s;
}

// One row of a timeline: t is in seconds after T0, a and b are the current sizes of the two
// groups, and the mapped flags tell whether a group has the route.
struct Expect {
  long long t;
  Phase phase;
  Status status;
  int a;
  bool aMapped;
  int b;
  bool bMapped;
};

void expectState(const Deployment& d, const Expect& e) {
  // The checks sit in a helper, so a failure would name the same line for each row; the trace adds
  // the time of the row that failed.
  SCOPED_TRACE("t=" + std::to_string(e.t));
  EXPECT_EQ(d.currentPhase, e.phase);
  EXPECT_EQ(d.status, e.status);
  EXPECT_EQ(d.groupA.currentSize, e.a);
  EXPECT_EQ(d.groupA.mapped, e.aMapped);
  EXPECT_EQ(d.groupB.currentSize, e.b);
  EXPECT_EQ(d.groupB.mapped, e.bMapped);
}

// Runs the table twice: moving on row by row, and jumping to each row from creation, which must agree.
void runTimeline(Algorithm a, const std::vector<Expect>& rows) {
  const Environment env;
  Deployment stepwise = startDeployment(spec(a, true), env, "space", T0);
  for (const Expect& e : rows) {
    // The same deployment is carried from row to row, so the rows of a table must be in ascending
    // order of time.
    advance(stepwise, at(e.t), env);
    expectState(stepwise, e);
    // A fresh deployment makes one jump from T0 to the row, crossing several phase ends in a
    // single call. For the row at 9999 that is the whole life of the deployment.
    Deployment jumped = startDeployment(spec(a, true), env, "space", T0);
    advance(jumped, at(e.t), env);
    expectState(jumped, e);
  }
}

// Three instances over 300 s make one for each full 100 s, rounded down: at 250 s two of B run, at
// 300 s three. A keeps its three until Rampdown, where it loses the route at once, at 1200, and
// then an instance each 100 s: 2 at 1300, still 1 at 1499, none at 1500.
TEST(SimMachine, RedBlackStartsAllOfBThenRemovesA) {
  runTimeline(Algorithm::Rb, {
                                 {0, Phase::Rampup, Status::InProgress, 3, true, 0, false},
                                 {100, Phase::Rampup, Status::InProgress, 3, true, 1, true},
                                 {250, Phase::Rampup, Status::InProgress, 3, true, 2, true},
                                 {300, Phase::Test, Status::InProgress, 3, true, 3, true},
                                 {1199, Phase::Test, Status::InProgress, 3, true, 3, true},
                                 {1200, Phase::Rampdown, Status::InProgress, 3, false, 3, true},
                                 {1300, Phase::Rampdown, Status::InProgress, 2, false, 3, true},
                                 {1499, Phase::Rampdown, Status::InProgress, 1, false, 3, true},
                                 {1500, Phase::Final, Status::Completed, 0, false, 3, true},
                                 {9999, Phase::Final, Status::Completed, 0, false, 3, true},
                             });
}

// Each instance B gains costs A one, so the sizes add up to 3 throughout Rampup. A is thus empty
// but still mapped during Test, and what Rampdown changes is its route.
TEST(SimMachine, ResourceOptimisedSwapsOneForOne) {
  runTimeline(Algorithm::Rorb, {
                                   {0, Phase::Rampup, Status::InProgress, 3, true, 0, false},
                                   {100, Phase::Rampup, Status::InProgress, 2, true, 1, true},
                                   {200, Phase::Rampup, Status::InProgress, 1, true, 2, true},
                                   {300, Phase::Test, Status::InProgress, 0, true, 3, true},
                                   {1200, Phase::Rampdown, Status::InProgress, 0, false, 3, true},
                                   {1500, Phase::Final, Status::Completed, 0, false, 3, true},
                               });
}

TEST(SimMachine, AutomaticPhasesCarryExactTimes) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  // One late call must still record each phase at the moment it was due, not at 5000 s, when the
  // clock was read.
  advance(d, at(5000), env);
  // The boundaries are running sums of the durations: 0 + 300, + 900, + 300. Initial and Final
  // take no time, so each starts and ends at the same moment.
  const long long starts[] = {0, 0, 300, 1200, 1500};
  const long long ends[] = {0, 300, 1200, 1500, 1500};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Both times are optional; the assertion ends the test before the lines below would
    // dereference an empty one.
    ASSERT_TRUE(d.phases[i].start && d.phases[i].completion);
    EXPECT_EQ(*d.phases[i].start, at(starts[i]));
    EXPECT_EQ(*d.phases[i].completion, at(ends[i]));
  }
  EXPECT_EQ(formatRfc3339(at(300) + std::chrono::milliseconds(42)), "2027-01-15T08:05:00.042Z");
  EXPECT_EQ(d.statusMessages.back(), "Deployment completed: web-v2 serves web-v1.apps.korvane.test");
}

TEST(SimMachine, ManualDeploymentWaitsForSteps) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, false), env, "space", T0);
  EXPECT_EQ(d.currentPhase, Phase::Initial);
  ASSERT_TRUE(d.phases[0].completion);  // Initial has nothing to do; it waits for the first step
  advance(d, at(60), env);
  EXPECT_EQ(d.currentPhase, Phase::Initial);

  // step returns a refusal, or nothing when the step is accepted, so EXPECT_FALSE means success
  // here; pause, resume, abort, failInPhase and checkDeletable answer the same way. The braces
  // hold the phase left, the phase entered and the kind of step.
  EXPECT_FALSE(step(d, {0, 1, StepType::Normal}, at(60)));
  EXPECT_EQ(*d.phases[1].start, at(60));
  advance(d, at(200), env);
  // Rampup began with the step at 60, so at 200 it has run 140 s, the 2m20s of the message, out of
  // its 300.
  auto early = step(d, {1, 2, StepType::Normal}, at(200));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->status, 409);
  EXPECT_EQ(
      early->message,
      "Phase Rampup of deployment web has not finished (2m20s of 5m0s); a fast-forward step ends it now");

  advance(d, at(1000), env);  // Rampup done at 360: complete, but still waiting
  EXPECT_EQ(d.currentPhase, Phase::Rampup);
  EXPECT_EQ(*d.phases[1].completion, at(360));
  EXPECT_EQ(d.groupB.currentSize, 3);
  // Rampup was complete at 360, yet Test starts at the moment of the step, 1000: the wait between
  // them belongs to neither phase.
  EXPECT_FALSE(step(d, {1, 2, StepType::Normal}, at(1000)));
  EXPECT_EQ(*d.phases[2].start, at(1000));

  // A fast-forward ends the phase at once, with all its scaling done.
  EXPECT_FALSE(step(d, {2, 3, StepType::FastForward}, at(1010)));
  EXPECT_EQ(*d.phases[2].completion, at(1010));
  EXPECT_FALSE(step(d, {3, 4, StepType::FastForward}, at(1020)));
  // Entering Final completes the deployment at once; no further step is needed, in a manual
  // deployment too.
  EXPECT_EQ(d.status, Status::Completed);
  EXPECT_EQ(d.groupA.currentSize, 0);
  EXPECT_EQ(d.currentPhase, Phase::Final);
}

// The refusals split in two: 400 for a step that skips a phase, and 409 for one that conflicts
// with the present state or mode of the deployment.
TEST(SimMachine, StepRefusals) {
  const Environment env;
  struct Case {
    const char* name;
    bool automatic;
    // Brings a fresh deployment into the state the case needs. An automatic one is already in
    // Rampup at T0, a manual one is still in Initial.
    std::function<void(Deployment&)> prepare;
    StepSpec step;
    int status;
  };
  const std::vector<Case> cases{
      {"from a phase it is not in", false, [](Deployment&) {}, {1, 2, StepType::Normal}, 409},
      {"skipping a phase", false, [](Deployment&) {}, {0, 2, StepType::Normal}, 400},
      {"normal step of an automatic one", true, [](Deployment&) {}, {1, 2, StepType::Normal}, 409},
      {"while paused", true, [](Deployment& d) { pause(d, at(10)); }, {1, 2, StepType::FastForward}, 409},
      {"once completed",
       true,
       [&](Deployment& d) { advance(d, at(5000), env); },
       {4, 5, StepType::FastForward},
       409},
      {"while rolling back",
       true,
       [](Deployment& d) { abort(d, 1, at(10)); },
       {1, 2, StepType::FastForward},
       409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deployment d = startDeployment(spec(Algorithm::Rb, c.automatic), env, "space", T0);
    c.prepare(d);
    // Read after the preparation, which may itself move the phase, so that the comparison below
    // shows what the refused step did: nothing.
    const Phase before = d.currentPhase;
    auto refusal = step(d, c.step, at(20));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, c.status);
    EXPECT_EQ(d.currentPhase, before);
  }
}

TEST(SimMachine, FastForwardMovesAnAutomaticDeploymentOn) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  advance(d, at(100), env);
  // At 100 s one instance of B runs; the step starts the other two at once, so Test begins with
  // the full group.
  EXPECT_FALSE(step(d, {1, 2, StepType::FastForward}, at(100)));
  expectState(d, {100, Phase::Test, Status::InProgress, 3, true, 3, true});
  advance(d, at(1000), env);  // the Test phase runs its full 900 s from the step
  EXPECT_EQ(d.currentPhase, Phase::Rampdown);
  EXPECT_EQ(*d.phases[3].start, at(1000));
}

// At the pause Rampup has used 150 of its 300 s. The rest is due after the resume at 10'000, so
// the phase ends at 10'150, and the paused time counts for nothing.
TEST(SimMachine, PauseFreezesTheClock) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  advance(d, at(150), env);
  EXPECT_FALSE(pause(d, at(150)));
  EXPECT_TRUE(pause(d, at(160)));  // already paused
  advance(d, at(10'000), env);
  // The size of B stays at 1, as it was at 150 s, though the clock has moved on far beyond the
  // phase's length.
  expectState(d, {10'000, Phase::Rampup, Status::Paused, 3, true, 1, true});
  EXPECT_FALSE(resume(d, at(10'000)));
  EXPECT_TRUE(resume(d, at(10'001)));  // not paused any more
  advance(d, at(10'150), env);
  EXPECT_EQ(d.currentPhase, Phase::Test);
  EXPECT_EQ(*d.phases[1].completion, at(10'150));
}

TEST(SimMachine, AFailureArmedWhilePausedStrikesOnlyWhenThePhaseIsReached) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);  // Rampup until 300 s
  advance(d, at(100), env);
  EXPECT_FALSE(pause(d, at(100)));
  // Arming works while the deployment is paused. Phase 2 is Test, and the empty message leaves the
  // wording to the machine.
  EXPECT_FALSE(failInPhase(d, 2, "", at(110)));
  advance(d, at(10'000), env);  // paused, so Test is never reached
  EXPECT_EQ(d.status, Status::Paused);
  EXPECT_EQ(d.currentPhase, Phase::Rampup);
  EXPECT_FALSE(resume(d, at(10'000)));
  // Rampup had 200 s left when it was paused at 100, so it ends at 10'200; one second before that
  // nothing has failed.
  advance(d, at(10'199), env);
  EXPECT_EQ(d.status, Status::InProgress);
  advance(d, at(10'300), env);  // Rampup's 300 s are over at 10'200
  EXPECT_EQ(d.status, Status::Failed);
  EXPECT_EQ(d.currentPhase, Phase::Test);
  // The failure is dated to the start of Test, not to the later call that discovered it.
  EXPECT_EQ(*d.phases[2].completion, at(10'200));
  EXPECT_EQ(d.statusMessages.back(), "Instance 1 of web-v2 crashed in phase Test");
}

TEST(SimMachine, RollbackRestoresTheGroups) {
  Environment env;
  // A short rollback gives exact limits: begun at 1300, it is still running at 1309 and ends at
  // 1310.
  env.rollbackDuration = seconds(10);
  Deployment d = startDeployment(spec(Algorithm::Rorb, true), env, "space", T0);
  advance(d, at(1300), env);  // Rampdown: A unmapped and empty
  auto wrongPhase = abort(d, 1, at(1300));
  ASSERT_TRUE(wrongPhase);
  EXPECT_EQ(wrongPhase->status, 409);
  EXPECT_EQ(wrongPhase->message, "Rollback from phase 1 refused: deployment web is in phase Rampdown (3)");
  EXPECT_FALSE(abort(d, 2, at(1300)));  // the phase just before: it moved on since the client looked
  // The rollback first gives A its three instances and the route back and unmaps B. B keeps its
  // instances until the rollback ends, when they are removed.
  expectState(d, {1300, Phase::Rampdown, Status::Aborting, 3, true, 3, false});
  advance(d, at(1309), env);
  EXPECT_EQ(d.status, Status::Aborting);
  advance(d, at(1500), env);
  expectState(d, {1500, Phase::Rampdown, Status::Aborted, 3, true, 0, false});
  // The rollback ends the phase it interrupted, which stays the current one; its completion is
  // 1310 although the clock was next read at 1500.
  EXPECT_EQ(*d.phases[3].completion, at(1310));
  // Once rolled back, a deployment takes neither another rollback nor a pause.
  EXPECT_TRUE(abort(d, 3, at(1500)));
  EXPECT_TRUE(pause(d, at(1500)));
}

TEST(SimMachine, RehearsedFailureStrikesWhenThePhaseIsReached) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);  // Rampup from T0
  EXPECT_FALSE(failInPhase(d, 2, "", at(10)));
  // One second before Test begins, the armed failure must not show yet.
  advance(d, at(299), env);
  EXPECT_EQ(d.status, Status::InProgress);
  advance(d, at(400), env);  // Test started at 300 and failed there
  EXPECT_EQ(d.status, Status::Failed);
  EXPECT_EQ(d.currentPhase, Phase::Test);
  EXPECT_EQ(*d.phases[2].completion, at(300));
  EXPECT_EQ(d.statusMessages.back(), "Instance 1 of web-v2 crashed in phase Test");
  EXPECT_FALSE(abort(d, 2, at(400)));  // a failed deployment can still be rolled back

  Deployment now = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  EXPECT_FALSE(failInPhase(now, 1, "disk full", at(5)));  // the current phase: at once
  EXPECT_EQ(now.status, Status::Failed);
  EXPECT_EQ(now.statusMessages.back(), "disk full");
  // Without a reason of the user's: before Test the new group is still starting, so it failed to start.
  Deployment starting = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  EXPECT_FALSE(failInPhase(starting, 1, "", at(5)));
  EXPECT_EQ(starting.statusMessages.back(), "web-v2 failed to start in phase Rampup");

  Deployment late = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  advance(late, at(400), env);
  struct Case {
    int phase;
    int status;
  };
  // At 400 s the deployment is in Test: Rampup has passed, a conflict (409), while Final and -1
  // are phases in which no deployment can fail (400).
  for (const Case& c : {Case{1, 409}, Case{4, 400}, Case{-1, 400}}) {
    auto refusal = failInPhase(late, c.phase, "", at(400));
    ASSERT_TRUE(refusal) << c.phase;
    EXPECT_EQ(refusal->status, c.status) << c.phase;
  }
  EXPECT_EQ(failInPhase(d, 3, "", at(400))->status, 409);  // already failed
}

// The flag is force: with it a running deployment may be deleted, without it only once it has
// finished, which this one does at exactly 1500 s.
TEST(SimMachine, OnlyFinishedDeploymentsAreDeletedWithoutForce) {
  const Environment env;
  Deployment d = startDeployment(spec(Algorithm::Rb, true), env, "space", T0);
  auto refusal = checkDeletable(d, false);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->status, 409);
  EXPECT_FALSE(checkDeletable(d, true));
  advance(d, at(1500), env);
  EXPECT_FALSE(checkDeletable(d, false));
}

}  // namespace
}  // namespace korvane::sim
