#pragma once
// The trace log: off, standard output, or a named file. Entries are written verbatim; an entry that
// does not end in a line break gets one. Safe to use from any thread. While the calling thread's
// output is held (held_output.h), its entries wait in the hold.
#include <string_view>

namespace korvane::output::trace {

// "" or "false": off; "true": standard output; any other text: the file of that name, created with
// permissions 0600 when missing and appended to.
void setOutputFromText(std::string_view value);

bool enabled();

void write(std::string_view entry);

// An entry that holds text from the service, such as an answer's dump: on standard output its
// controls are shown as visible escapes, its line breaks kept (visibleLines, visible.h); a file
// gets it byte for byte, since a file is data.
void writeFromService(std::string_view entry);

}  // namespace korvane::output::trace
