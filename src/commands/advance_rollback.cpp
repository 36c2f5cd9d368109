#include "commands/commands.h"
#include "commands/not_available.h"
#include "commands/option_sets.h"

namespace korvane::commands {

MaybeError step(MultiCmd& cmd) {
  options::FlagSet flagSet("advance");
  declareAdvanceOptions(flagSet);
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

MaybeError rollback(MultiCmd& cmd) {
  options::FlagSet flagSet("rollback");
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

}  // namespace korvane::commands
