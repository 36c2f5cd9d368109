#pragma once
// All deployments of the service, in creation order, safe to use from the HTTP threads. Every operation
// first moves the deployments it touches on to the current service time. With a state file, the whole
// state is written (to a temporary file, then renamed over the old one) after every change.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "deployment.h"
#include "sim_time.h"

namespace korvane::sim {

// A JSON answer, or the reason the request is refused.
using Outcome = std::variant<std::string, Refusal>;

// A rehearsed failure waiting for a deployment of that label to be created.
struct ArmedFailure {
  std::string label;
  std::string space;  // empty: any space
  int phase = 0;
  std::string reason;  // the status message; empty: one naming the phase
};

// A rehearsed failure that has not struck yet: waiting for its deployment to be created, or for a
// live deployment to reach the phase.
struct PendingFailure {
  std::string deploymentId;  // empty: the deployment is yet to be created
  std::string label;
  std::string space;  // empty: any space
  int phase = 0;
  std::string reason;
};

// What the web page draws: the deployments that changed since a revision the page has seen (or all),
// moved on to `now` and drawn by the page's own function, and those deleted since.
struct PageView {
  long long revision = 0;  // of the store now: the page asks for what changed since
  bool full = true;        // `deployments` holds every deployment, in creation order
  ServiceTime now{};
  std::vector<std::string> deployments;  // each as the page's function made it
  std::vector<std::string> removed;      // ids of deployments deleted since (when not full)
};

// How the page draws one deployment (its JSON text).
using PageForm = std::string (*)(const Deployment&);

// What a state file holds.
struct SavedState {
  ServiceTime serviceTime{};            // service time when it was written
  std::optional<ServiceTime> wallTime;  // wall-clock time when it was written (absent in older files)
  bool held = false;                    // the clock was held
  long long nextSequence = 1;
  std::vector<Deployment> deployments;
  std::vector<ArmedFailure> armed;  // absent in older files
};

// Reads a state file; nullopt when it does not exist. Throws std::runtime_error with the file's name
// when it exists but cannot be read or is not a regular file of the user's (a symbolic link is not
// followed: the file is replaced on every save, which would break the link).
std::optional<SavedState> readStateFile(const std::string& path);

// Makes the random identifiers: deployment ids (24 hex digits) and GUIDs.
class IdSource {
 public:
  explicit IdSource(unsigned long long seed);
  IdSource();  // seeded from the system's entropy
  std::string deploymentId();
  std::string guid();

 private:
  unsigned long long next();
  unsigned long long state_;
};

class Store {
 public:
  // statePath empty: state kept in memory only.
  Store(ServiceClock& clock, Environment env, std::string statePath = "", IdSource ids = IdSource());

  // Takes over deployments read from a state file.
  void restore(SavedState state);

  // Adds a deployment built elsewhere (seeded history); it gets the next creation sequence number and
  // an organisation GUID when it has none. Call persist() after a batch.
  void adopt(Deployment d);

  // Writes the state file now if anything changed since it was last written.
  void persist();

  Outcome create(const std::string& space, const std::string& body);
  Outcome get(const std::string& space, const std::string& key);
  std::string list(const std::string& space);  // a JSON object keyed by id, in creation order
  Outcome step(const std::string& space, const std::string& key, const std::string& body);
  Outcome abort(const std::string& space, const std::string& key, const std::string& body);
  Outcome pause(const std::string& space, const std::string& key);
  Outcome resume(const std::string& space, const std::string& key);
  std::optional<Refusal> remove(const std::string& space, const std::string& key, bool force);

  // Rehearsal control: the live deployment with this label or id (in `space`, or in any space when
  // empty) fails in `phase`, at once or when it gets there. When there is none, the next deployment
  // created with that label fails so. Answers a JSON object describing what was arranged.
  Outcome failInPhase(const std::string& space, const std::string& key, int phase, const std::string& reason);

  // Rehearsal control: cancels the failures arranged for `key` (a label or id; empty: every one) that
  // have not struck yet, and returns them; none: nothing was arranged for it.
  std::vector<PendingFailure> cancelFailures(const std::string& key);

  // Every rehearsed failure that has not struck yet, those waiting for a creation first.
  std::vector<PendingFailure> pendingFailures();

  // What the web page shows: the deployments that changed since `revision` (0, or one this service
  // never gave: every deployment). Every record the page sees changes the revision, so a page that
  // has seen one gets nothing more until something changes.
  // `form` draws a deployment; what it makes of one whose figures stand still is kept until the
  // deployment changes (a full state of thousands is mostly finished ones).
  PageView pageView(long long revision, PageForm form);

  // A copy of one deployment as it stands now, for tests and tools.
  std::optional<Deployment> find(const std::string& space, const std::string& key);
  std::size_t size();

  const Environment& environment() const { return env_; }
  IdSource& ids() { return ids_; }

 private:
  struct Entry {
    Deployment deployment;
    std::string summary;     // cached summary JSON; empty when stale
    Nanos summaryShift{0};   // the time shift the cached summary was written with
    long long revision = 0;  // the store's revision when it last changed
    std::string page;        // cached page form; empty when stale or while its figures move
    long long pageRevision = 0;
  };
  Entry* lookup(const std::string& space, const std::string& key);
  std::optional<Refusal> checkUnique(const CreateSpec& spec, const std::string& space, ServiceTime now);
  bool advanceEntry(Entry& e, ServiceTime now);
  Outcome act(const std::string& space, const std::string& key,
              const std::function<std::optional<Refusal>(Deployment&, ServiceTime)>& action);
  void changed(Entry& e);
  void save(ServiceTime now);

  std::mutex mutex_;
  ServiceClock& clock_;
  Environment env_;
  std::string statePath_;
  IdSource ids_;
  long long nextSequence_ = 1;
  std::map<long long, Entry> entries_;               // by creation sequence
  std::unordered_map<std::string, long long> byId_;  // id -> sequence
  bool dirty_ = false;                               // changed since the last save
  std::size_t lastListSize_ = 0;                     // size of the last list answer, to reserve
  std::map<std::string, ArmedFailure> armed_;        // by label
  // Counts the changes the page can see, from a random start: a page that saw another service's
  // revision (before a restart) is given everything anew.
  long long revisionBase_ = 0;
  long long revision_ = 0;
  std::vector<std::pair<long long, std::string>> removed_;  // revision and id of each deletion
};

// A GUID that always comes out the same for the same name (the organisation's, the default space's).
std::string nameGuid(const std::string& name);

// The not-found refusal for a label or id.
Refusal notFound(const std::string& key);

}  // namespace korvane::sim
