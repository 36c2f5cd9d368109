#include <windows.h>

#include <algorithm>
#include <string>

#include "errors/system_error.h"
#include "output/console.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace korvane::output::console {
namespace {

HANDLE handleOf(Stream stream) {
  return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// WriteFile and WriteConsoleW take at most a DWORD's count; pieces well below that.
constexpr std::size_t kPiece = std::size_t{1} << 24;

int writeBytes(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(text.size(), kPiece));
    if (!WriteFile(handle, text.data(), size, &written, nullptr)) return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

// The start of a character that one write ended in the middle of, per stream: it is shown with the
// rest of it, which the next write brings, rather than as U+FFFD twice.
std::string& carried(Stream stream) {
  static std::string pieces[2];
  return pieces[stream == Stream::Out ? 0 : 1];
}

int writeConsole(HANDLE handle, Stream stream, std::string_view text) {
  std::string& pending = carried(stream);
  std::string joined;
  if (!pending.empty()) {
    joined = pending + std::string(text);
    text = joined;
  }
  const std::size_t tail = text::incompleteTail(text);
  pending.assign(text.substr(text.size() - tail));
  text.remove_suffix(tail);
  const std::wstring wide = text::toUtf16(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(rest.size(), kPiece));
    if (!WriteConsoleW(handle, rest.data(), size, &written, nullptr)) return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    rest.remove_prefix(written);
  }
  return 0;
}

bool isConsole(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

int writeAll(Stream stream, std::string_view text) {
  const HANDLE handle = handleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  return isConsole(handle, mode) ? writeConsole(handle, stream, text) : writeBytes(handle, text);
}

bool isClosedPipe(int failure) {
  return failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA;
}

std::string failureText(int failure) {
  return errors::systemErrorText(failure);
}

bool stdoutShowsColors() {
  // The host CLI's Windows build never colours its console on its own: only CF_COLOR=true does.
  return false;
}

void enableColorsOnConsole() {
  // Asked for with CF_COLOR=true: the console shows the sequences as colours where it can
  // (Windows 10 1511 and later), instead of printing them as characters.
  const HANDLE handle = handleOf(Stream::Out);
  DWORD mode = 0;
  if (isConsole(handle, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

void endProcess(int status) {
  // At once, as _exit does: ExitProcess would first run the detach code of every DLL while other
  // threads may hold their locks.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace korvane::output::console
