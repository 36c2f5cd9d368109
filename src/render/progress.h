#pragma once
// Progress messages: the opening line of a command, naming where and as whom it runs.
#include <string_view>

#include "ui/ui.h"

namespace korvane::render {

// Who runs the command and where: the names the host and the configuration file report.
struct LoginNames {
  std::string_view orgName;
  std::string_view spaceName;
  std::string_view userName;
};

// Says "<message> in org O / space S as U..." with the three names in the entity-name colour.
void RenderCommandIndicator(ui::UI& ui, std::string_view commandMessage, const LoginNames& names);

}  // namespace korvane::render
