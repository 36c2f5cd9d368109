// What Windows hands the program: its arguments as UTF-16 (wmain, from GetCommandLineW), carried as
// UTF-8 inside as on every other platform; and Ctrl-C, which ends a command at once with the status
// a POSIX shell reports for an interrupted one (128 + SIGINT), as the linux64 file's host sees it.
#include <windows.h>

#include <string>
#include <vector>

#include "app/entry.h"
#include "text/utf16.h"

namespace {

constexpr UINT kInterruptedStatus = 130;

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing: Windows' own way
  // Nothing is buffered (every write is made whole at once), so nothing is lost by ending here.
  TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
  // Never freed: the entry ends the process.
  auto* texts = new std::vector<std::string>();
  auto* pointers = new std::vector<char*>();
  texts->reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) texts->push_back(korvane::text::fromUtf16(argv[i]));
  for (auto& text : *texts) pointers->push_back(text.data());
  pointers->push_back(nullptr);
  korvane::app::entry(argc, pointers->data());
}
