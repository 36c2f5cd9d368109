#include "commands/commands.h"
#include "commands/not_available.h"
#include "commands/option_sets.h"

namespace korvane::commands {

MaybeError check_phase(MultiCmd& cmd) {
  options::FlagSet flagSet("check-phase");
  declareCheckPhaseOptions(flagSet);
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

MaybeError check_status(MultiCmd& cmd) {
  options::FlagSet flagSet("check-status");
  declareCheckStatusOptions(flagSet);
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

}  // namespace korvane::commands
