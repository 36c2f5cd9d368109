#pragma once
// Writing to standard output and standard error. Every call writes its text whole, so lines from
// different threads never interleave inside a line and reach a pipe at once.
//
// A write to standard output that fails is remembered, and later ones are not tried: the process
// then ends with status 1 (exit.h), so a script never takes a cut-off output for a whole one.
#include <string_view>

namespace korvane::output {

void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

// Waits for a write to standard output in progress and lets no other start, for the end of the
// process; returns the error number of the first failed write to standard output, 0 when none
// failed.
int closeStdoutForExit();

}  // namespace korvane::output
