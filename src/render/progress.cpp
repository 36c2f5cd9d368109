/*
 * Says the line that opens a command, filling a translated template with the command's message and
 * the coloured names.
 */
#include "render/progress.h"

#include "i18n/i18n.h"
#include "ui/color.h"

namespace korvane::render {

void RenderCommandIndicator(ui::UI& ui, std::string_view commandMessage, const LoginNames& names) {
  // Values are tied to the placeholders by key, so both spellings must change together.
  ui.Say(i18n::myT("{{.CommandMessage}} in org {{.OrgName}} / space {{.SpaceName}} as {{.UserName}}...",
                   {{"CommandMessage", commandMessage},
                    {"OrgName", ui::EntityNameColor(names.orgName)},
                    {"SpaceName", ui::EntityNameColor(names.spaceName)},
                    {"UserName", ui::EntityNameColor(names.userName)}}));
}

}  // namespace korvane::render
