#pragma once
// The body of a step request: move a deployment from its current phase to the next.
#include <string>
#include <string_view>

#include "errors/error.h"
#include "model/phase.h"
#include "model/records.h"

namespace korvane::model {

// Step types: "normal", or "fast-forward" to skip the wait of the current phase.
inline constexpr std::string_view StepNormal = "normal";
inline constexpr std::string_view StepFastForward = "fast-forward";

// A step from fromPhase to toPhase. Refused, with the texts users see, unless toPhase comes after
// fromPhase, and from the Final phase.
Result<CmdStep> NewCmdStep(Phase fromPhase, Phase toPhase, std::string_view stepType);

}  // namespace korvane::model
