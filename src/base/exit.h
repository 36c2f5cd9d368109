#pragma once
// The one way the process ends. Safe from any thread: it flushes standard output and standard error
// (the trace log is written unbuffered), then ends the process without running static destructors,
// so a thread that is still running never sees destroyed globals.

namespace korvane {

[[noreturn]] void exitProcess(int status);

}  // namespace korvane
