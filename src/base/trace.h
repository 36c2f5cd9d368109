#pragma once
// The trace log: off, standard output, or a named file. Entries are written verbatim; an entry that
// does not end in a line break gets one. Safe to use from any thread.
#include <string_view>

namespace korvane::trace {

// "" or "false": off; "true": standard output; any other text: the file of that name, created with
// permissions 0600 when missing and appended to.
void setOutputFromText(std::string_view value);

bool enabled();

void write(std::string_view entry);

}  // namespace korvane::trace
