#pragma once
// Pieces shared by the command bodies: option processing, and the action line that names the
// deployment and the space.
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "options/flag_set.h"
#include "service/exchange.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

// What option processing gives a command body besides its own options' values.
struct CommandLine {
  std::vector<std::string> args;  // the positional arguments, as typed
  service::Exchange exchange;     // made once, for every request of the command
};

// How a command returns an error of option processing.
enum class OptionErrorEnd {
  LineBreak,  // the text followed by a line break (every command but list)
  AsIs,       // the text as it is (list)
};

// Processes the command line of a command that takes positionalArgs positional arguments and, when
// needsSpace, a target space. Returns the positional arguments and the exchange record, or the error
// the command returns.
Result<CommandLine> processOptions(MultiCmd& cmd, options::FlagSet& flagSet, int positionalArgs,
                                   bool needsSpace = true, OptionErrorEnd end = OptionErrorEnd::LineBreak);

// Says the catalogue message messageId (translated) with DepIdOrLabel = the label or id as typed and
// SpaceName = the target space's GUID, both in the entity-name colour.
void sayActionLine(ui::UI& ui, std::string_view messageId, std::string_view labelOrId,
                   const service::Exchange& exchange);

}  // namespace korvane::commands
