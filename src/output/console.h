#pragma once
// What the platform supplies for standard output and error and for the end of the process
// (console_posix.cpp, console_windows.cpp). Lines end in "\n" on every platform: the bytes written
// are the text's bytes, never translated, so redirected output is the same everywhere.
#include <string>
#include <string_view>

namespace korvane::output::console {

enum class Stream { Out, Err };

// Writes all of text; 0, or the system's code of the write that failed. On Windows a stream that is
// a console gets the UTF-8 text as UTF-16 (so every character shows as it is); a file or a pipe gets
// the bytes.
int writeAll(Stream stream, std::string_view text);

// Whether a failure code of writeAll means that the reader went away (a closed pipe).
bool isClosedPipe(int failure);

// The system's text for a failure code of writeAll, e.g. "No space left on device".
std::string failureText(int failure);

// Whether standard output is a terminal that the plug-in colours unless CF_COLOR says otherwise. The
// host CLI leaves the Windows console uncoloured, so on Windows this is never the case.
bool stdoutShowsColors();

// Turns the colour sequences on for a console on standard output, where the platform needs that
// (Windows): the user has asked for colour whatever the terminal.
void enableColorsOnConsole();

// Ends the process at once with the status, running no destructors and flushing nothing.
[[noreturn]] void endProcess(int status);

}  // namespace korvane::output::console
