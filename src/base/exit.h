#pragma once
// The one way the process ends. Safe from any thread: it flushes standard output, standard error and
// the trace log, then ends the process without running static destructors, so a thread that is still
// running never sees destroyed globals.

namespace korvane {

[[noreturn]] void exitProcess(int status);

// Registers a function that exitProcess calls before ending (the trace log uses it). At most a few.
void registerExitFlush(void (*flush)());

}  // namespace korvane
