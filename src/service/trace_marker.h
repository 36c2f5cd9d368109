#pragma once
// The time-stamped markers that the trace shows before a request and before its response.
#include <string_view>

namespace korvane::service {

// Writes "<message>: [<local time, RFC 3339>]" to the trace log, the message in the header colour.
void RenderMessageWithTime(std::string_view commandMessage);

}  // namespace korvane::service
