#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>

#include <algorithm>

#include "output/trace_file.h"
#include "text/utf16.h"

namespace korvane::output::trace {

std::unique_ptr<TraceFile> TraceFile::open(std::string_view path) {
  // Appending only, so every write lands at the end even when another process appends too; others
  // may read and append meanwhile. Not inherited by programs the plug-in might start.
  // A file made here gets an access list of its own, not inherited from its folder, that lets its
  // owner alone in (the trace shows the service's answers); one that exists keeps its own.
  SECURITY_ATTRIBUTES ownerOnly{sizeof ownerOnly, nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                           nullptr)) {
    ownerOnly.lpSecurityDescriptor = descriptor;
  }
  const HANDLE handle =
      CreateFileW(text::toUtf16(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  descriptor != nullptr ? &ownerOnly : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (descriptor != nullptr) LocalFree(descriptor);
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
