#pragma once
// The records exchanged with the deployment service. Member names follow the service's JSON keys
// (see records_json.h for the keys and the decoding rules).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/phase.h"

namespace korvane::model {

// Desired length of a phase, in seconds.
using PhaseDuration = std::int32_t;
// The kind of step: "normal" or "fast-forward" (step.h).
using StepType = std::string;

struct PhaseSpec {
  PhaseDuration DesiredDuration = 0;
  Phase Id;
};

// Desired durations of the three middle phases, always in this order: Rampup, Test, Rampdown.
using TransitionSpec = std::array<PhaseSpec, 3>;

// Body of the create request.
struct CmdBegin {
  TransitionSpec Phases{{{0, PhaseRampup}, {0, PhaseTest}, {0, PhaseRampdown}}};
  std::string Description;
  std::string Label;
  std::string GroupA;
  std::string GroupB;
  std::string Algorithm;
  bool AutoTransition = false;
};

// Body of the step request; built by NewCmdStep.
struct CmdStep {
  Phase FromPhase;
  Phase ToPhase;
  std::string StepType;
};

// Body of the abort request.
struct CmdAbort {
  Phase FromPhase;
};

struct Backend {
  std::string NubivexBackend;
  std::string Type;
  std::string CloudBackend;
};

struct Group {
  std::string Guid;
  std::string Uri;
  std::string Label;
  std::int32_t InitialSize = 0;
  std::int32_t CurrentSize = 0;
  bool Mapped = false;
};

struct PhaseInfo {
  Phase Id;
  std::string StartTime;       // RFC 3339, empty when the phase has not started
  std::string CompletionTime;  // RFC 3339, empty when the phase has not ended
  PhaseDuration DesiredDuration = 0;
};

// The full record of one deployment.
struct Deployment {
  std::string Id;
  std::string OrgId;
  std::string Org;
  std::string SpaceId;
  std::string Space;
  Backend Backends;
  std::string CloudBackend;
  std::string Label;
  std::string Description;
  bool AutoTransition = false;
  std::string Status;  // service form, upper case
  Phase CurrentPhase;
  std::vector<std::string> Routes;
  Group GroupA;
  Group GroupB;
  std::vector<PhaseInfo> Phases;
  std::string Algorithm;
  std::vector<std::string> StatusMessages;
};

struct GroupSummary {
  std::string Label;
  std::int32_t InitialSize = 0;
  std::int32_t CurrentSize = 0;
  bool Mapped = false;
};

struct PhaseSummary {
  Phase Id;
  std::string StartTime;
  std::string CompletionTime;
  PhaseDuration DesiredDuration = 0;
};

// A deployment as the list request returns it.
struct DeploySummary {
  std::string Id;
  std::string Label;
  std::string Description;
  std::string Status;
  std::string OrgId;
  std::string Org;
  std::string SpaceId;
  std::string Space;
  GroupSummary GroupA;
  GroupSummary GroupB;
  std::vector<PhaseSummary> Phases;
  Backend Backends;
  std::vector<std::string> Routes;
  Phase CurrentPhase;
};

// What the service says about itself.
struct UpdateServerInfo {
  std::vector<std::string> CloudBackends;
  std::string Version;
  std::string UiEndpoint;  // address of the web user interface; may be empty
};

// The body the service sends with a status of 400 or more.
struct UpdateServerError {
  std::string StatusText;
  std::string MoreInfo;
  std::string Message;
  std::string Exception;
};

}  // namespace korvane::model
