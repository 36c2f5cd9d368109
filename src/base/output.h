#pragma once
// Writing to standard output and standard error. Every call writes its text whole and flushes, so
// lines from different threads never interleave inside a line and reach a pipe at once.
#include <string_view>

namespace korvane {

void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

}  // namespace korvane
