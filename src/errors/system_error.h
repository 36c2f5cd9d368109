#pragma once
// The operating system's text for one of its error codes, worded as the service's other clients word
// it (system_error_posix.cpp, system_error_windows.cpp).
#include <string>

namespace korvane::errors {

// POSIX: the error number's text, first letter in lower case ("connection refused"). Windows: the
// system's English message for the code, without its line break ("The system cannot find the file
// specified."), else the text in the thread's language, or "winapi error #N" for a code without one.
std::string systemErrorText(int code);

}  // namespace korvane::errors
