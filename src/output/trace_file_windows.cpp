#include <windows.h>

#include <algorithm>

#include "output/trace_file.h"
#include "text/utf16.h"

namespace korvane::output::trace {

std::unique_ptr<TraceFile> TraceFile::open(std::string_view path) {
  // Appending only, so every write lands at the end even when another process appends too; others
  // may read and append meanwhile. Not inherited by programs the plug-in might start.
  const HANDLE handle =
      CreateFileW(text::toUtf16(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<TraceFile>(new TraceFile(reinterpret_cast<std::intptr_t>(handle)));
}

TraceFile::~TraceFile() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void TraceFile::write(std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(handle_);
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 24));
    if (!WriteFile(handle, text.data(), size, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace korvane::output::trace
