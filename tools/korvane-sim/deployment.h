#pragma once
// The service's own record of one deployment: what the wire records show plus the bookkeeping that
// lets the clock move it on (time spent in the current phase, scaling steps already taken).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sim_time.h"

namespace korvane::sim {

enum class Phase { Initial = 0, Rampup = 1, Test = 2, Rampdown = 3, Final = 4 };
inline constexpr int kPhaseCount = 5;

// Name of a phase as the service writes it ("Initial" ... "Final").
const char* phaseName(Phase p);

enum class Status { InProgress, Paused, Completed, Failed, Aborting, Aborted };

// The service form of a status ("IN_PROGRESS", "ABORTED", ...).
const char* statusText(Status s);
// Inverse of statusText; nullopt for an unknown text.
std::optional<Status> parseStatus(const std::string& text);

// True for the statuses in which nothing moves any more.
bool isFinished(Status s);

enum class Algorithm { Rb, Rorb };
const char* algorithmText(Algorithm a);

struct Group {
  std::string guid;
  std::string uri;
  std::string label;
  int initialSize = 0;
  int currentSize = 0;
  bool mapped = false;
};

struct Backend {
  std::string name;   // "nubivex_backend"
  std::string type;   // "type", e.g. "CF"
  std::string cloud;  // "cloud_backend"
};

struct PhaseRecord {
  // When the phase started, moved on by the time it was paused: start plus its running time is the
  // service time it has run up to.
  std::optional<ServiceTime> start;
  std::optional<ServiceTime> completion;  // includes a rollback that ended in the phase
  int desiredSeconds = 0;
  Nanos ran{0};  // running time once it stopped (completed, cut short, failed or rolled back in)
};

struct Deployment {
  std::string id;
  std::string orgId, org, spaceId, space;
  std::string label, description;
  Backend backend;
  bool autoTransition = true;
  Algorithm algorithm = Algorithm::Rb;
  Status status = Status::InProgress;
  Phase currentPhase = Phase::Initial;
  std::vector<std::string> routes;
  Group groupA, groupB;
  std::array<PhaseRecord, kPhaseCount> phases{};
  std::vector<std::string> statusMessages;

  // Bookkeeping, kept in the state file but not on the wire.
  Nanos phaseActive{0};      // running (unpaused) time spent in the current phase
  int scalingStepsDone = 0;  // scaling steps of the current phase already taken
  ServiceTime lastTick{};    // service time up to which the deployment has been moved on
  Nanos abortElapsed{0};     // time spent rolling back
  long long sequence = 0;    // creation order within the service
  // A rehearsal failure: the deployment ends FAILED with failReason when it enters this phase.
  std::optional<int> failAtPhase;
  std::string failReason;       // also the reason of a failure that struck
  std::optional<int> failedIn;  // the phase it failed in, once it has (also after a rollback)
};

// What a create request asks for, already checked.
struct CreateSpec {
  std::string label, description, groupA, groupB;
  Algorithm algorithm = Algorithm::Rb;
  bool autoTransition = true;
  std::array<int, 3> durations{300, 900, 300};  // Rampup, Test, Rampdown in seconds
};

enum class StepType { Normal, FastForward };

struct StepSpec {
  int fromPhase = 0;
  int toPhase = 0;
  StepType type = StepType::Normal;
};

// A request the service turns down: HTTP status, exception name and the message for the user.
struct Refusal {
  int status = 409;
  std::string exception;
  std::string message;
};

// Where deployments run and how big groups are; the same for every deployment of one service.
struct Environment {
  int instances = 3;  // initial size of group A; B grows to the same size
  std::string domain = "apps.korvane.test";
  std::string org = "demo-org";
  std::string spaceName = "dev";
  std::string backendName = "nubivex-local";
  std::string backendType = "CF";
  std::string cloudBackend = "local";
  Nanos rollbackDuration = seconds(10);  // service time from ABORTING to ABORTED
};

}  // namespace korvane::sim
