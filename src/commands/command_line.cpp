#include "commands/command_line.h"

#include "i18n/i18n.h"
#include "options/parse_flagset.h"

namespace korvane::commands {

Result<std::vector<std::string>> processOptions(MultiCmd& cmd, options::FlagSet& flagSet,
                                                int positionalArgs) {
  options::FlagSetDescriptor descriptor{flagSet.Name(), positionalArgs, flagSet};
  auto parsed = options::parseFlagset(cmd, descriptor, /*tokenNeeded=*/true);
  if (parsed.err) {
    return {{}, Error(i18n::myT("{{.Err}}\n", {{"Err", *parsed.err}}))};
  }
  return parsed;
}

void sayActionLine(MultiCmd& cmd, std::string_view messageId, std::string_view labelOrId) {
  cmd.ui->Say(i18n::T(messageId, {{"DepIdOrLabel", cmd.EntityNameColor(labelOrId)},
                                  {"SpaceName", cmd.EntityNameColor(cmd.spaceGuid)}}));
}

}  // namespace korvane::commands
