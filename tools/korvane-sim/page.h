#pragma once
// The read-only web page of the service under /ui/: an HTML page, its style sheet and its script
// (page/, built into the program), and the state they draw (state.json). The script asks for the
// state every second and draws each space's deployments with a bar per phase; it writes service text
// only as text, never as markup. No token is needed: the page shows and changes nothing else.
#include <string>

#include "reply.h"
#include "store.h"

namespace korvane::sim {

// Answers a request for `path` (starting "/ui/").
Reply servePage(Store& store, const std::string& method, const std::string& path);

}  // namespace korvane::sim
