#pragma once
// Texts in double quotes with escapes, for messages that show what a user or a service gave.
#include <string>
#include <string_view>

namespace korvane::text {

// A text in double quotes with escapes: \" and \\, \n-style escapes for control characters, \xNN for
// other control bytes and invalid UTF-8, \uNNNN or \UNNNNNNNN for characters not shown as they are
// (shownInQuotes).
std::string quote(std::string_view text);

}  // namespace korvane::text
