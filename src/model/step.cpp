/*
 * Builds a step request only when toPhase lies after fromPhase; the order test runs first, so its
 * message wins when both refusals apply.
 */
#include "model/step.h"

namespace korvane::model {

Result<CmdStep> NewCmdStep(Phase fromPhase, Phase toPhase, std::string_view stepType) {
  if (!fromPhase.Before(toPhase)) {
    return {{}, Error("Illegal step specification, ToPhase must be after FromPhase")};
  }
  if (fromPhase.Equal(PhaseFinal)) {
    return {{}, Error("Illegal step specification, cannot step from final phase")};
  }
  return {CmdStep{fromPhase, toPhase, std::string(stepType)}, std::nullopt};
}

}  // namespace korvane::model
