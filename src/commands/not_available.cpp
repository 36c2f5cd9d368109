/*
 * Runs option processing for commands that have no service work yet. An option error is returned
 * first, with or without a line break as the caller chose; a successful parse also ends in an
 * error, which names the full command.
 */
#include "commands/not_available.h"

#include "i18n/i18n.h"
#include "options/parse_flagset.h"

namespace korvane::commands {

MaybeError processOptionsThenNotAvailable(MultiCmd& cmd, options::FlagSet& flagSet, int positionalArgs,
                                          bool newlineAfterOptionError) {
  options::FlagSetDescriptor descriptor{flagSet.Name(), positionalArgs, flagSet};
  auto parsed = options::parseFlagset(cmd, descriptor, true);
  if (parsed.err) {
    return Error(i18n::myT(newlineAfterOptionError ? "{{.Err}}\n" : "{{.Err}}", {{"Err", *parsed.err}}));
  }
  return Error("The " + buildFullCommand(flagSet.Name()) + " command is not available yet.");
}

}  // namespace korvane::commands
