/*
 * Keeps the deployments of every space in memory and answers requests on them with JSON text or a
 * refusal. Nothing moves in the background: a request first brings the entries it concerns up to
 * the clock's present time, then acts, then saves if anything changed. Every change to an entry
 * takes a new number from the one counter revision_, by which pageView tells what a page has not
 * yet seen. The helpers lookup, advanceEntry, changed, save and checkUnique leave locking mutex_
 * to their caller.
 */
#include "store.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "machine.h"
#include "private_files.h"
#include "wire.h"

namespace korvane::sim {
namespace {

// Fills from the right and drops bits that do not fit: hex(5, 4) gives "0005", hex(0x1234, 2)
// gives "34".
std::string hex(unsigned long long v, int digits) {
  static const char* const d = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = d[v & 15];
  return out;
}

}  // namespace

// Equal names give equal GUIDs in every run, so nothing has to be stored to find one again. The 16
// digits of each hash fill the 8-4-4-4-12 groups exactly.
std::string nameGuid(const std::string& name) {
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  unsigned long long h2 = h * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
  const std::string a = hex(h, 16), b = hex(h2, 16);
  return a.substr(0, 8) + "-" + a.substr(8, 4) + "-" + a.substr(12, 4) + "-" + b.substr(0, 4) + "-" +
         b.substr(4, 12);
}

// A key that exists only in another space gets this same answer.
Refusal notFound(const std::string& key) {
  return Refusal{404, "DeploymentNotFoundException",
                 "No deployment with label or id '" + key + "' in this space"};
}

// Equal seeds give equal sequences of ids.
IdSource::IdSource(unsigned long long seed) : state_(seed) {}
IdSource::IdSource()
    : state_((static_cast<unsigned long long>(std::random_device{}()) << 32) ^ std::random_device{}()) {}

unsigned long long IdSource::next() {  // splitmix64
  // The step is odd, so the state runs through all 2^64 values before one returns; the mixing
  // below maps distinct states to distinct results.
  unsigned long long z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::string IdSource::deploymentId() {
  return hex(next(), 16) + hex(next(), 8);
}

// Sets the digits that mark a random (version 4) UUID: "4" opens the third group and "a" the
// fourth, in place of one digit from each half.
std::string IdSource::guid() {
  const std::string a = hex(next(), 16), b = hex(next(), 16);
  return a.substr(0, 8) + "-" + a.substr(8, 4) + "-4" + a.substr(13, 3) + "-a" + b.substr(1, 3) + "-" +
         b.substr(4, 12);
}

// Returns nullopt only when there is no file, which lets the caller start empty; a file that
// cannot be understood throws instead of passing for an empty state.
std::optional<SavedState> readStateFile(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a missing target does not count as an absent file.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  const std::string text = readOwnFile(path, "state file");
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    SavedState s;
    s.serviceTime = fromEpochNanos(j.at("service_time_ns").get<long long>());
    // Keys read with find may be absent and leave the default; those read with at() are required,
    // and their absence makes the file damaged.
    if (auto it = j.find("wall_time_ns"); it != j.end()) s.wallTime = fromEpochNanos(it->get<long long>());
    if (auto it = j.find("held"); it != j.end()) s.held = it->get<bool>();
    s.nextSequence = j.at("next_sequence").get<long long>();
    for (const auto& d : j.at("deployments")) s.deployments.push_back(fromState(d));
    if (auto armed = j.find("armed"); armed != j.end()) {  // failures armed came with a later format
      for (const auto& a : *armed) {
        const int phase = a.at("phase").get<int>();
        // create() applies an armed failure without looking at the result, so a phase out of range
        // has to be stopped here. Phase::Final itself is excluded.
        if (phase < 0 || phase >= static_cast<int>(Phase::Final))
          throw std::runtime_error("armed phase out of range");
        s.armed.push_back(ArmedFailure{a.at("label").get<std::string>(), a.at("space").get<std::string>(),
                                       phase, a.at("reason").get<std::string>()});
      }
    }
    return s;
  } catch (const std::exception& e) {
    throw std::runtime_error("state file " + path + " is damaged: " + e.what());
  }
}

// The random base makes it unlikely that a revision number a page kept from an earlier run falls
// in this run's range; pageView answers one outside it with a full view. The 32 random bits
// shifted by 20 leave room for about a million changes between neighbouring bases.
Store::Store(ServiceClock& clock, Environment env, std::string statePath, IdSource ids)
    : clock_(clock), env_(std::move(env)), statePath_(std::move(statePath)), ids_(ids) {
  // Below 2^52, so that a page's script holds it exactly.
  revisionBase_ = revision_ = static_cast<long long>(std::random_device{}()) << 20;
}

// Replaces the entries and armed failures with the saved ones. dirty_ is not raised, since the
// state came from the file.
void Store::restore(SavedState state) {
  std::lock_guard lock(mutex_);
  entries_.clear();
  byId_.clear();
  nextSequence_ = state.nextSequence;
  for (Deployment& d : state.deployments) {
    const long long seq = d.sequence;
    // Keeps new sequence numbers above all restored ones even if the saved counter lags: a counter
    // of 3 beside a deployment numbered 7 continues at 8. A reused number would overwrite an
    // entry.
    nextSequence_ = std::max(nextSequence_, seq + 1);
    byId_[d.id] = seq;
    entries_[seq] = Entry{std::move(d), {}, {}, ++revision_, {}, 0};
  }
  armed_.clear();
  for (ArmedFailure& a : state.armed) armed_[a.label] = std::move(a);
}

// Takes in a finished-built deployment under the next sequence number, whatever number it carried.
// It only marks the state as changed, so many can be adopted before one persist() writes them.
void Store::adopt(Deployment d) {
  std::lock_guard lock(mutex_);
  d.sequence = nextSequence_++;
  if (d.orgId.empty()) d.orgId = nameGuid(d.org);
  byId_[d.id] = d.sequence;
  const long long seq = d.sequence;
  entries_[seq] = Entry{std::move(d), {}, {}, ++revision_, {}, 0};
  dirty_ = true;
}

void Store::persist() {
  std::lock_guard lock(mutex_);
  save(clock_.now());
}

Store::Entry* Store::lookup(const std::string& space, const std::string& key) {
  // Deployments without a label hold an empty one, which an empty key would otherwise match.
  if (key.empty()) return nullptr;
  if (auto it = byId_.find(key); it != byId_.end()) {
    Entry& e = entries_.at(it->second);
    // An id from another space is not an answer; the search goes on with the key as a label.
    if (e.deployment.spaceId == space) return &e;
  }
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)  // the newest deployment with the label
    if (it->second.deployment.spaceId == space && it->second.deployment.label == key) return &it->second;
  return nullptr;
}

// Reports whether the deployment moved. Without a move the revision and the cached texts stay
// valid.
bool Store::advanceEntry(Entry& e, ServiceTime now) {
  if (!advance(e.deployment, now, env_)) return false;
  changed(e);
  return true;
}

// Call after any change to an entry's deployment. The page form needs no clearing, as pageView
// compares its revision.
void Store::changed(Entry& e) {
  e.summary.clear();
  e.revision = ++revision_;
  dirty_ = true;
}

void Store::save(ServiceTime now) {
  // Service time moving on is no reason to write: the saved pair of service and wall time lets it
  // be worked out on loading.
  if (statePath_.empty() || !dirty_) return;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [seq, e] : entries_) list.push_back(toState(e.deployment));
  nlohmann::json armed = nlohmann::json::array();
  for (const auto& [label, a] : armed_)
    armed.push_back({{"label", label}, {"space", a.space}, {"phase", a.phase}, {"reason", a.reason}});
  // readStateFile reads these keys back, so a renamed or retyped one must change there too.
  const nlohmann::json j{{"format", 1},
                         {"service_time_ns", toEpochNanos(now)},
                         {"wall_time_ns", toEpochNanos(std::chrono::system_clock::now())},
                         {"held", clock_.held()},
                         {"next_sequence", nextSequence_},
                         {"deployments", std::move(list)},
                         {"armed", std::move(armed)}};
  // Written beside the target and renamed over it, so a failed write leaves the previous state
  // file whole. The same directory keeps the rename within one file system.
  const std::string tmp = statePath_ + ".tmp";
  try {
    writeNewFile(tmp, j.dump());
    if (std::rename(tmp.c_str(), statePath_.c_str()) != 0)
      throw std::runtime_error("cannot replace " + statePath_);
    dirty_ = false;
  } catch (const std::exception& e) {
    // The change stays in memory; the next change tries again.
    std::cerr << "korvane-sim: state not saved: " << e.what() << std::endl;
  }
}

// Only unfinished deployments of the same space stand in the way, so a label can be used again
// once its deployment has finished; this is why lookup takes the newest.
std::optional<Refusal> Store::checkUnique(const CreateSpec& spec, const std::string& space, ServiceTime now) {
  for (auto& [seq, e] : entries_) {
    const Deployment& d = e.deployment;
    if (d.spaceId != space) continue;
    // Must come before the status is read: a deployment may have finished since anyone last
    // looked.
    advanceEntry(e, now);
    if (isFinished(d.status)) continue;
    if (!spec.label.empty() && d.label == spec.label)
      return Refusal{409, "IllegalStateException",
                     "Label " + spec.label + " is already used by deployment " + d.id +
                         ", which has not finished; pick another label or finish that deployment"};
    if (d.groupA.label == spec.groupA)
      return Refusal{409, "IllegalStateException",
                     "Group " + spec.groupA + " is already being deployed by " + displayName(d) +
                         ", which has not finished"};
  }
  return std::nullopt;
}

// The body is parsed before the lock is taken, so a malformed request neither waits for others nor
// advances anything.
Outcome Store::create(const std::string& space, const std::string& body) {
  auto spec = parseCreate(body);
  if (auto* r = std::get_if<Refusal>(&spec)) return *r;
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  if (auto refusal = checkUnique(std::get<CreateSpec>(spec), space, now)) {
    // Saved although refused, because checkUnique may have advanced other deployments.
    save(now);
    return *refusal;
  }
  Deployment d = newDeployment(std::get<CreateSpec>(spec), env_, space, now);
  d.id = ids_.deploymentId();
  d.orgId = nameGuid(d.org);
  d.groupA.guid = ids_.guid();
  d.groupB.guid = ids_.guid();
  d.sequence = nextSequence_++;
  // A failure armed for this label strikes before the deployment moves on, so one armed for Initial
  // fails it at its creation. It was checked when it was armed: a new deployment in Initial takes it.
  if (auto it = armed_.find(d.label);
      it != armed_.end() && !d.label.empty() && (it->second.space.empty() || it->second.space == space)) {
    sim::failInPhase(d, it->second.phase, it->second.reason, now);
    // An armed failure strikes one deployment only; the next with the same label runs normally.
    armed_.erase(it);
  }
  // There is no entry yet for advanceEntry to mark; the new entry gets its revision and dirty_ is
  // raised below.
  advance(d, now, env_);
  // Has to read d.id before d is moved into the entry.
  byId_[d.id] = d.sequence;
  Entry& e = entries_[d.sequence] = Entry{std::move(d), {}, {}, ++revision_, {}, 0};
  dirty_ = true;
  save(now);
  return deploymentJson(e.deployment, clock_.wallShift()).dump();
}

Outcome Store::get(const std::string& space, const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  // Even a read can change the state, as phases that ended since the last look are completed here;
  // hence the save.
  advanceEntry(*e, now);
  save(now);
  return deploymentJson(e->deployment, clock_.wallShift()).dump();
}

// Joins the entries' cached summaries into one object by hand, {"id1":{...},"id2":{...}}, so
// unchanged deployments are not serialized again.
std::string Store::list(const std::string& space) {
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  // One shift serves the whole list and is part of the cache test. It stays constant while the
  // clock runs at speed 1; at other speeds, or held, it drifts and summaries are rebuilt.
  const Nanos shift = clock_.wallShift();
  std::string out;
  out.reserve(lastListSize_ + 4096);
  out += '{';
  for (auto& [seq, e] : entries_) {
    if (e.deployment.spaceId != space) continue;
    // Comes before the cache test, since a move clears the summary.
    advanceEntry(e, now);
    // A paused deployment's current phase reads as started a little later at every look.
    if (e.summary.empty() || e.summaryShift != shift || e.deployment.status == Status::Paused) {
      e.summary = summaryJson(e.deployment, shift).dump();
      e.summaryShift = shift;
    }
    // A size above 1 means that an entry already follows the opening brace.
    if (out.size() > 1) out += ',';
    out += nlohmann::json(e.deployment.id).dump();
    out += ':';
    out += e.summary;
  }
  out += '}';
  lastListSize_ = out.size();
  save(now);
  return out;
}

// The common path of step, abort, pause and resume. The action sees a deployment already brought
// up to `now`; a refusal from it means that it changed nothing, so the entry is not marked, though
// an advance made before it is still saved.
Outcome Store::act(const std::string& space, const std::string& key,
                   const std::function<std::optional<Refusal>(Deployment&, ServiceTime)>& action) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  advanceEntry(*e, now);
  std::optional<Refusal> refusal = action(e->deployment, now);
  if (!refusal) {
    changed(*e);
    advanceEntry(*e, now);  // a step into a phase without duration ends it at once
  }
  save(now);
  if (refusal) return *refusal;
  return deploymentJson(e->deployment, clock_.wallShift()).dump();
}

Outcome Store::step(const std::string& space, const std::string& key, const std::string& body) {
  auto spec = parseStep(body);
  if (auto* r = std::get_if<Refusal>(&spec)) return *r;
  // sim:: is needed here and in the methods below, where the bare name would find the Store
  // member.
  return act(space, key,
             [&](Deployment& d, ServiceTime now) { return sim::step(d, std::get<StepSpec>(spec), now); });
}

Outcome Store::abort(const std::string& space, const std::string& key, const std::string& body) {
  auto from = parseAbort(body);
  if (auto* r = std::get_if<Refusal>(&from)) return *r;
  return act(space, key,
             [&](Deployment& d, ServiceTime now) { return sim::abort(d, std::get<int>(from), now); });
}

Outcome Store::pause(const std::string& space, const std::string& key) {
  return act(space, key, [](Deployment& d, ServiceTime now) { return sim::pause(d, now); });
}

Outcome Store::resume(const std::string& space, const std::string& key) {
  return act(space, key, [](Deployment& d, ServiceTime now) { return sim::resume(d, now); });
}

// Returns nullopt on success, the refusal otherwise.
std::optional<Refusal> Store::remove(const std::string& space, const std::string& key, bool force) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return notFound(key);
  const ServiceTime now = clock_.now();
  advanceEntry(*e, now);
  if (auto refusal = checkDeletable(e->deployment, force)) {
    save(now);
    return refusal;
  }
  // Copied, because the entry is gone once erased and `e` must not be used after that.
  const long long seq = e->deployment.sequence;
  // The removal takes a revision of its own, so pageView can tell which pages still show the
  // deployment.
  removed_.emplace_back(++revision_, e->deployment.id);
  byId_.erase(e->deployment.id);
  entries_.erase(seq);
  dirty_ = true;
  save(now);
  return std::nullopt;
}

// Returns a copy, which stays usable after the lock is released. An advance made here is left
// marked for the next save.
std::optional<Deployment> Store::find(const std::string& space, const std::string& key) {
  std::lock_guard lock(mutex_);
  Entry* e = lookup(space, key);
  if (!e) return std::nullopt;
  advanceEntry(*e, clock_.now());
  return e->deployment;
}

std::size_t Store::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Plans a failure for an existing deployment or, when none fits, arms it for the next one created
// with this label. An empty space matches every space.
Outcome Store::failInPhase(const std::string& space, const std::string& key, int phase,
                           const std::string& reason) {
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  Entry* found = nullptr;
  // Newest first, so a label used several times means its latest unfinished deployment.
  for (auto it = entries_.rbegin(); it != entries_.rend() && !found; ++it) {
    Deployment& d = it->second.deployment;
    if (!space.empty() && d.spaceId != space) continue;
    if (d.id == key || (!key.empty() && d.label == key)) {
      advanceEntry(it->second, now);
      // By label a finished deployment is passed over, which leads to arming. By id it is still
      // taken, so sim::failInPhase decides on it.
      if (!isFinished(d.status) || d.id == key) found = &it->second;
    }
  }
  Json answer{{"deployment", nullptr}, {"label", key}, {"phase", phaseName(static_cast<Phase>(phase))}};
  if (auto refusal = checkFailPhase(phase)) return *refusal;
  if (!found) {
    if (key.empty()) return Refusal{400, "IllegalArgumentException", "Name the deployment: its label or id"};
    // Replaces a failure armed earlier for the same label, whatever its space.
    armed_[key] = ArmedFailure{key, space, phase, reason};
    dirty_ = true;
    save(now);
    answer["armed"] = true;
    return answer.dump();
  }
  if (auto refusal = sim::failInPhase(found->deployment, phase, reason, now)) return *refusal;
  changed(*found);
  advanceEntry(*found, now);
  save(now);
  answer["deployment"] = found->deployment.id;
  answer["status"] = statusText(found->deployment.status);
  answer["armed"] = false;
  return answer.dump();
}

// Armed failures come first, with an empty deployment id, then those planned in existing
// deployments.
std::vector<PendingFailure> Store::pendingFailures() {
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  std::vector<PendingFailure> out;
  for (const auto& [label, a] : armed_) out.push_back(PendingFailure{"", label, a.space, a.phase, a.reason});
  for (auto& [seq, e] : entries_) {
    // Done before failAtPhase is read, so the list reflects the present moment.
    advanceEntry(e, now);
    const Deployment& d = e.deployment;
    if (d.failAtPhase) out.push_back(PendingFailure{d.id, d.label, d.spaceId, *d.failAtPhase, d.failReason});
  }
  save(now);
  return out;
}

// Returns what it cancelled. An empty key cancels everything; otherwise the key is compared with
// armed labels and with both the id and label of deployments, in all spaces.
std::vector<PendingFailure> Store::cancelFailures(const std::string& key) {
  std::lock_guard lock(mutex_);
  const ServiceTime now = clock_.now();
  std::vector<PendingFailure> out;
  for (auto it = armed_.begin(); it != armed_.end();) {
    if (!key.empty() && it->first != key) {
      ++it;
      continue;
    }
    out.push_back(PendingFailure{"", it->first, it->second.space, it->second.phase, it->second.reason});
    it = armed_.erase(it);
    // Armed failures belong to no entry, so changed() cannot mark this.
    dirty_ = true;
  }
  for (auto& [seq, e] : entries_) {
    advanceEntry(e, now);  // one that has struck by now is not cancelled
    Deployment& d = e.deployment;
    if (!d.failAtPhase || (!key.empty() && d.id != key && d.label != key)) continue;
    out.push_back(PendingFailure{d.id, d.label, d.spaceId, *d.failAtPhase, d.failReason});
    d.failAtPhase.reset();
    d.failReason.clear();
    changed(e);
  }
  save(now);
  return out;
}

// Gives a page what changed after the revision it last received, or everything. `form` runs while
// mutex_ is held.
PageView Store::pageView(long long revision, PageForm form) {
  std::lock_guard lock(mutex_);
  PageView view;
  view.now = clock_.now();
  // Finishes for all entries before any revision is compared, since advancing raises revision_.
  for (auto& [seq, e] : entries_) advanceEntry(e, view.now);
  // Only numbers above the base and up to revision_ can come from this run's changes. With a base
  // of 5242880 and revision_ at 5242890, a page at 5242887 gets changes 5242888 to 5242890, while
  // one sending 0 gets all.
  view.full = revision <= revisionBase_ || revision > revision_;
  for (auto& [seq, e] : entries_) {
    if (!view.full && e.revision <= revision) continue;
    const Deployment& d = e.deployment;
    // The running phase's time moves on with every look; every other figure only with a change.
    const bool moving =
        d.status == Status::InProgress && !d.phases[static_cast<std::size_t>(d.currentPhase)].completion;
    if (moving) {
      view.deployments.push_back(form(d));
      continue;
    }
    // The cached form is reused whatever `form` is passed, so callers must pass equivalent ones.
    if (e.page.empty() || e.pageRevision != e.revision) {
      e.page = form(d);
      e.pageRevision = e.revision;
    }
    view.deployments.push_back(e.page);
  }
  // A full view replaces all that the page holds, so it needs no list of removals.
  if (!view.full)
    for (const auto& [at, id] : removed_)
      if (at > revision) view.removed.push_back(id);
  view.revision = revision_;
  save(view.now);
  return view;
}

}  // namespace korvane::sim
