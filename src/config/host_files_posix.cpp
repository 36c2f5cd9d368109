#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "config/clean_path.h"
#include "config/config.h"
#include "config/host_files.h"
#include "config/passwd_file.h"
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

// HOME, else the home directory of the user's line in /etc/passwd.
Result<std::string> getHomeDirectory() {
  if (std::string home = environment::get("HOME"); !home.empty()) return {std::move(home), std::nullopt};
  const unsigned long uid = ::getuid();
  // The account file of a large site can be long; it is read once, bounded all the same.
  auto passwd = readBounded(kPasswdFile, std::size_t{64} << 20);
  if (!passwd.ok()) return {{}, Error("Error trying to get home directory: " + passwd.err->text())};
  if (auto home = homeInPasswd(passwd.value, uid)) return {std::move(*home), std::nullopt};
  return {{}, Error("Error trying to get home directory: user: unknown userid " + std::to_string(uid))};
}

}  // namespace korvane::config
