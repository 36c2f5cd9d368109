#pragma once
// Option processing shared by every command: host configuration, locale, common options, the
// default service endpoint, the command line, the trace switch, the time limit handed to the
// dispatcher and the command's opening line.
#include <string>
#include <vector>

#include "errors/error.h"
#include "options/flag_set.h"
#include "shell/multi_cmd.h"

namespace korvane::options {

struct FlagSetDescriptor {
  std::string name;                   // the command word, also the option set's name
  int numExpectedPositionalArgs = 0;  // exact number of positional arguments
  FlagSet& flagSet;                   // the command's own options
};

// Returns the positional arguments, or an error (with an empty list) whose text the command body
// returns. Ends the process itself for print-defaults (0), missing option values (1) and an
// unusable service endpoint (1). Sends exactly one time limit on the timeout channel.
Result<std::vector<std::string>> parseFlagset(MultiCmd& cmd, FlagSetDescriptor& flagSetDescriptor,
                                              bool tokenNeeded);

}  // namespace korvane::options
