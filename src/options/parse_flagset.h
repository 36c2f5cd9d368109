#pragma once
// Option processing shared by every command: host configuration, locale, common options, the
// default service endpoint, the command line, the trace switch, the time limit handed to the
// dispatcher and the command's opening line.
#include <chrono>
#include <string>
#include <vector>

#include "errors/error.h"
#include "option_parser/flag_set.h"
#include "shell/command_descriptor.h"
#include "shell/multi_cmd.h"
#include "time/duration.h"

namespace korvane::options {

// The time limit of a command without a wait option, unless the timeout option says otherwise.
inline constexpr Duration kDefaultTimeout = std::chrono::seconds(55);

// What option processing found for a command.
struct ParsedOptions {
  option_parser::FlagSet flags;         // the command's own options and the shared ones, as given
  std::vector<std::string> positional;  // the positional arguments, as typed
  std::string serviceEndpoint;          // the service-endpoint option's value
  std::string spaceGuid;                // the target space; empty when the command needs none
  std::string spaceName;
  std::string locale;  // the locale chosen for this run; empty when the command needs no space
};

// Reads the invocation record (arguments, login state, UI), declares the command's options as its
// descriptor says followed by the shared ones, parses the arguments after the positional ones and
// returns what it found, or an error whose text the command body returns. Ends the process itself
// for print-defaults (0), missing option values (1) and an unusable service endpoint (1). Sends
// exactly one time limit on the timeout channel.
Result<ParsedOptions> parseFlagset(shell::MultiCmd& cmd, const shell::CommandDescriptor& command);

}  // namespace korvane::options
