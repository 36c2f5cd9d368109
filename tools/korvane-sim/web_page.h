#pragma once
// The read-only web page of the service (under /ui/): an HTML page, its style sheet and its script,
// built into the program. The script asks /ui/state.json every second and draws each space's
// deployments with a bar per phase; it writes service text only as text, never as markup.
#include <string_view>

namespace korvane::sim {

struct WebFile {
  std::string_view contentType;
  std::string_view body;
};

// The file at `name` ("", "style.css", "page.js"); nullptr for any other name.
const WebFile* webFile(std::string_view name);

}  // namespace korvane::sim
