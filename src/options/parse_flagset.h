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

// What option processing found for a command, besides its own options' values.
struct ParsedOptions {
  std::vector<std::string> positional;  // the positional arguments, as typed
  std::string serviceEndpoint;          // the service-endpoint option's value
  std::string spaceGuid;                // the target space; empty when the command needs none
  std::string spaceName;
  std::string locale;  // the locale chosen for this run; empty when the command needs no space
};

// Reads the invocation record (arguments, login state, UI), fills the command's option set and
// returns what it found, or an error whose text the command body returns. Ends the process itself
// for print-defaults (0), missing option values (1) and an unusable service endpoint (1). Sends
// exactly one time limit on the timeout channel.
Result<ParsedOptions> parseFlagset(MultiCmd& cmd, FlagSetDescriptor& flagSetDescriptor, bool tokenNeeded);

}  // namespace korvane::options
