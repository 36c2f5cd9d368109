#include <windows.h>

#include <algorithm>

#include "config/clean_path.h"
#include "config/config.h"
#include "config/host_files.h"
#include "environment/environment.h"
#include "errors/system_error.h"
#include "text/utf16.h"

namespace korvane::config {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The length of the volume a path starts with: "C:", or "\\host\share" for a network path; 0 for none.
std::size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) return 2;
  if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) return 0;
  std::size_t end = 3;
  while (end < path.size() && !isSeparator(path[end])) ++end;  // the host
  if (end + 1 >= path.size() || isSeparator(path[end + 1])) return 0;
  ++end;
  while (end < path.size() && !isSeparator(path[end])) ++end;  // the share
  return end;
}

class File {
 public:
  explicit File(HANDLE h) : handle(h) {}
  ~File() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE handle;
};

}  // namespace

std::string joinPath(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const auto part : parts) {
    if (part.empty()) continue;
    // A bare drive ("C:") names that drive's current folder: what follows is relative to it.
    const bool bareDrive = joined.size() == 2 && joined[1] == ':';
    if (!joined.empty() && !bareDrive) joined += '\\';
    joined += part;
  }
  if (joined.empty()) return joined;
  std::replace(joined.begin(), joined.end(), '/', '\\');
  const std::size_t volume = volumeLength(joined);
  const std::string_view rest = std::string_view(joined).substr(volume);
  if (rest.empty()) return volume > 2 ? joined : joined + ".";
  return joined.substr(0, volume) + cleanPath(rest, '\\');
}

Result<std::string> readBounded(const std::string& path, std::size_t limit) {
  const File file(CreateFileW(text::toUtf16(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) {
    return {{}, Error("open " + path + ": " + errors::systemErrorText(static_cast<int>(GetLastError())))};
  }
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;  // the end of a pipe's contents
      return {{}, Error("read " + path + ": " + errors::systemErrorText(static_cast<int>(code)))};
    }
    if (got == 0) break;
    if (contents.size() + got > limit) return {{}, Error(tooLargeText(path, limit))};
    contents.append(buffer, got);
  }
  return {std::move(contents), std::nullopt};
}

bool isMissing(const std::string& path) {
  if (GetFileAttributesW(text::toUtf16(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Where the host CLI keeps its files on Windows: HOMEDRIVE followed by HOMEPATH when either is set,
// otherwise the user's profile folder.
Result<std::string> getHomeDirectory() {
  std::string home = environment::get("HOMEDRIVE") + environment::get("HOMEPATH");
  if (home.empty()) home = environment::get("USERPROFILE");
  if (home.empty()) return {{}, Error("Error trying to get home directory: %userprofile% is not defined")};
  return {std::move(home), std::nullopt};
}

}  // namespace korvane::config
