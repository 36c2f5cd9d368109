#pragma once
// Text from the service made harmless for the terminal, wherever it is shown: tables, views, error
// messages and the trace on standard output.
#include <string>
#include <string_view>

namespace korvane::text {

// C0 controls other than tab, DEL and C1 controls (as UTF-8 code points or stray bytes) become
// visible escapes such as \x1b, \x0a or \u009b, so a text written by someone else cannot move the
// cursor, recolour or retitle the terminal, nor start a line of its own. Everything else, ordinary
// UTF-8 included, is kept; applying it twice changes nothing.
std::string visibleText(std::string_view text);

// The same, but line breaks ("\n", and "\r\n" as a pair) are kept: for a whole answer dumped line by
// line, as the trace shows it. A carriage return on its own is escaped.
std::string visibleLines(std::string_view text);

}  // namespace korvane::text
