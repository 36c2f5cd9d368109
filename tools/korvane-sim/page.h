#pragma once
// The read-only web page of the service under /ui/: an HTML page, its style sheet and its script
// (page/, built into the program), and the state they draw (state.json). The script asks for what
// changed every second (state.json?since=REVISION, a few hundred bytes while nothing changes) and
// draws each space's deployments with a bar per phase, the statuses in the plug-in's words, the time
// remaining as the plug-in shows it, the clock and the rehearsal controls set; it writes service text
// only as text, never as markup. No token is needed: the page shows and changes nothing else.
#include <string>

#include "controls.h"
#include "reply.h"
#include "sim_time.h"
#include "store.h"

namespace korvane::sim {

// Answers a GET for `path` (starting "/ui/") with the raw `query`. `clock`: the service's clock, for
// its speed and whether it is held (null: speed 1, never held).
Reply servePage(Store& store, Controls& controls, ScaledClock* clock, const std::string& method,
                const std::string& path, const std::string& query);

// The state the page draws: {"revision", "full", "clock":{"service","wall","speed","held"} (times in
// seconds since the epoch), "note", "controls", "removed":[ids], "deployments":[...]}.
std::string pageState(const PageView& view, Controls& controls, ScaledClock* clock);

}  // namespace korvane::sim
