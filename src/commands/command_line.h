#pragma once
// What a command body starts from: option processing as the command's descriptor says, and the
// exchange record made once from what it found.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "option_parser/flag_set.h"
#include "service/exchange.h"
#include "shell/command_descriptor.h"
#include "shell/multi_cmd.h"
#include "ui/ui.h"

namespace korvane::commands {

struct CommandLine {
  option_parser::FlagSet flags;   // the command's options, as given
  std::vector<std::string> args;  // the positional arguments, as typed
  service::Exchange exchange;     // for every request of the command
};

// Processes the command line as the descriptor says. The error is the one the body returns: the
// option processing text, followed by a line break unless the descriptor says otherwise.
Result<CommandLine> processOptions(shell::MultiCmd& cmd, const shell::CommandDescriptor& command);

// The start every command body shares: processes the command line and runs the rest of the body on
// what it found, or returns the option processing error without running it.
MaybeError withCommandLine(shell::MultiCmd& cmd, const shell::CommandDescriptor& command,
                           const std::function<MaybeError(const CommandLine& line)>& rest);

// Says the catalogue message messageId (translated) with DepIdOrLabel = the label or id as typed and
// SpaceName = the target space's GUID, both in the entity-name colour.
void sayActionLine(ui::UI& ui, std::string_view messageId, std::string_view labelOrId,
                   const service::Exchange& exchange);

}  // namespace korvane::commands
