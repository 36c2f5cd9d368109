#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "config/clean_path.h"
#include "config/config.h"
#include "config/host_files.h"
#include "environment/environment.h"
#include "errors/errno_text.h"

namespace korvane::config {

std::string joinPath(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const auto part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? std::string() : cleanPath(joined, '/');
}

// The file is opened without waiting, so a named pipe with no writer gives an empty text.
Result<std::string> readBounded(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {{}, Error("open " + path + ": " + errors::errnoText(errno))};
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return {{}, Error("read " + path + ": " + errors::errnoText(code))};
    }
    if (got == 0) break;
    if (contents.size() + static_cast<std::size_t>(got) > limit) {
      ::close(fd);
      return {{}, Error(tooLargeText(path, limit))};
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return {std::move(contents), std::nullopt};
}

bool isMissing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

Result<std::string> getHomeDirectory() {
  if (std::string home = environment::get("HOME"); !home.empty()) return {std::move(home), std::nullopt};

  const uid_t uid = ::getuid();
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd record{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(uid, &record, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    std::string reason;
    if (rc != 0) {
      reason = "user: lookup userid " + std::to_string(uid) + ": " + errors::errnoText(rc);
    } else if (found == nullptr) {
      reason = "user: unknown userid " + std::to_string(uid);
    } else {
      return {record.pw_dir ? std::string(record.pw_dir) : std::string(), std::nullopt};
    }
    return {{}, Error("Error trying to get home directory: " + reason)};
  }
}

}  // namespace korvane::config
