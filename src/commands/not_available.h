#pragma once
// Commands whose service work is still to come: they process their options like the finished
// commands (so usage errors, print-defaults and time limits behave already) and then say that the
// command is not available yet.
#include <string>

#include "base/error.h"
#include "options/flag_set.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

// newlineAfterOptionError: whether the command adds a line break after an option processing error.
MaybeError processOptionsThenNotAvailable(MultiCmd& cmd, options::FlagSet& flagSet, int positionalArgs,
                                          bool newlineAfterOptionError = true);

}  // namespace korvane::commands
