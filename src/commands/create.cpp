#include "commands/commands.h"
#include "commands/not_available.h"
#include "commands/option_sets.h"

namespace korvane::commands {

MaybeError begin(MultiCmd& cmd) {
  options::FlagSet flagSet("create");
  declareCreateOptions(flagSet);
  return processOptionsThenNotAvailable(cmd, flagSet, 2);
}

}  // namespace korvane::commands
