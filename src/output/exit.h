#pragma once
// The one way the process ends. Safe from any thread: it waits for a write to standard output in
// progress and lets no other start, then ends the process without running static destructors, so a
// thread that is still running never sees destroyed globals.

#include <string_view>

namespace korvane::output {

// Ends the process with status, or with status 1 when a write to standard output has failed
// (output.h): the line "korvane: writing the output failed: <reason>" on standard error tells why. A
// closed pipe (the reader went away, as with `| head -1`) ends it with status 1 and no line.
[[noreturn]] void exitProcess(int status);

// Writes line (which ends in a line break) to standard output and ends the process with status 1.
// Returns only while the calling thread's output is held (held_output.h): the hold keeps the stop,
// and releasing it ends the process then; the caller returns an error meanwhile.
void failProcess(std::string_view line);

}  // namespace korvane::output
