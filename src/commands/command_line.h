#pragma once
// Pieces shared by the commands that act on one deployment: option processing with a target space,
// and the action line that names the deployment and the space.
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "options/flag_set.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

// Processes the command line of a command that needs a target space and takes positionalArgs
// positional arguments. Returns them, or the error the command returns: the option processing text
// followed by a line break.
Result<std::vector<std::string>> processOptions(MultiCmd& cmd, options::FlagSet& flagSet, int positionalArgs);

// Says the catalogue message messageId (translated) with DepIdOrLabel = the label or id as typed and
// SpaceName = the target space's GUID, both in the entity-name colour.
void sayActionLine(MultiCmd& cmd, std::string_view messageId, std::string_view labelOrId);

}  // namespace korvane::commands
