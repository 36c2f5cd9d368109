#pragma once
// Text from the service made harmless for the terminal, wherever it is shown: tables, views, error
// messages and the trace on standard output.
#include <string>
#include <string_view>

namespace korvane::text {

// For text shown on one line, such as a table cell or a field of the detail view: C0 controls other
// than tab, DEL and C1 controls (as UTF-8 code points or stray bytes) become visible escapes such as
// \x1b, \x0a or \u009b, so a text written by someone else cannot move the cursor, recolour or retitle
// the terminal, nor start a line of its own. Everything else, ordinary UTF-8 included, is kept;
// applying it twice changes nothing.
std::string visibleText(std::string_view text);

// The same for text read line by line: messages (an error record's message, an error page, the
// texts of a failed exchange) and answers dumped in the trace. Line breaks ("\n", and "\r\n" as a
// pair) and tabs are kept; a carriage return on its own is escaped, since it could hide what came
// before it on its line.
std::string visibleLines(std::string_view text);

}  // namespace korvane::text
