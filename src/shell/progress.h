#pragma once
// Progress messages: the opening line of a command and the time-stamped markers of the trace log.
#include <string>
#include <string_view>

#include "errors/error.h"
#include "shell/multi_cmd.h"

namespace korvane {

// Prints "<message> in org O / space S as U..." with the three names in the entity-name colour.
MaybeError RenderCommandIndicator(const MultiCmd& cmd, std::string_view commandMessage);

// Writes "<message>: [<local time, RFC 3339>]" to the trace log, the message in the header colour.
MaybeError RenderMessageWithTime(const MultiCmd& cmd, std::string_view commandMessage);

// Local time in RFC 3339 without fractional seconds: offset as +hh:mm / -hh:mm, or Z for UTC.
std::string rfc3339LocalNow();

}  // namespace korvane
