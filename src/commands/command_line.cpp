/*
 * Turns a command's arguments into a CommandLine and runs the command's own work on it.
 * withCommandLine calls processOptions and goes on to the callback only if parsing succeeded.
 */
#include "commands/command_line.h"

#include "i18n/i18n.h"
#include "options/parse_flagset.h"
#include "ui/color.h"

namespace korvane::commands {

Result<CommandLine> processOptions(shell::MultiCmd& cmd, const shell::CommandDescriptor& command) {
  auto parsed = options::parseFlagset(cmd, command);
  if (parsed.err) {
    // Some commands want their option errors closed with a line break; the descriptor decides.
    if (!command.optionErrorEndsLine) return {{}, std::move(parsed.err)};
    return {{}, Error(parsed.err->text() + "\n")};
  }
  options::ParsedOptions& found = parsed.value;
  return {CommandLine{std::move(found.flags), std::move(found.positional),
                      service::Exchange{std::move(found.serviceEndpoint), cmd.accessToken,
                                        std::move(found.spaceGuid), std::move(found.locale)}},
          std::nullopt};
}

MaybeError withCommandLine(shell::MultiCmd& cmd, const shell::CommandDescriptor& command,
                           const std::function<MaybeError(const CommandLine& line)>& rest) {
  auto line = processOptions(cmd, command);
  if (line.err) return line.err;
  // The line lives in this frame, so references the callback takes into it hold only until it
  // returns.
  return rest(line.value);
}

void sayActionLine(ui::UI& ui, std::string_view messageId, std::string_view labelOrId,
                   const service::Exchange& exchange) {
  // The space is shown by its guid, although the message field is called SpaceName.
  ui.Say(i18n::T(messageId, {{"DepIdOrLabel", ui::EntityNameColor(labelOrId)},
                             {"SpaceName", ui::EntityNameColor(exchange.spaceGuid)}}));
}

}  // namespace korvane::commands
