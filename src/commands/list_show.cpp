#include "commands/commands.h"
#include "commands/not_available.h"
#include "commands/option_sets.h"

namespace korvane::commands {

MaybeError list(MultiCmd& cmd) {
  options::FlagSet flagSet("list");
  declareListOptions(flagSet);
  // list returns the option processing error as it is, without an added line break.
  return processOptionsThenNotAvailable(cmd, flagSet, 0, false);
}

MaybeError show(MultiCmd& cmd) {
  options::FlagSet flagSet("show");
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

}  // namespace korvane::commands
