#include "commands/commands.h"
#include "commands/not_available.h"
#include "commands/option_sets.h"

namespace korvane::commands {

MaybeError pause(MultiCmd& cmd) {
  options::FlagSet flagSet("pause");
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

MaybeError resume(MultiCmd& cmd) {
  options::FlagSet flagSet("resume");
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

MaybeError delete_(MultiCmd& cmd) {
  options::FlagSet flagSet("delete");
  declareDeleteOptions(flagSet);
  return processOptionsThenNotAvailable(cmd, flagSet, 1);
}

}  // namespace korvane::commands
