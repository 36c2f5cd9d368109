#include "config/config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "errors/errno_text.h"
#include "json/reader.h"

namespace korvane::config {
namespace {

// Lexical clean-up of a slash-separated path: repeated slashes, "." and ".." resolved, no trailing
// slash; "" becomes ".".
std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const std::size_t n = path.size();
  std::string out;
  std::size_t r = 0;
  std::size_t dotdot = 0;  // out[:dotdot] may not be removed by ".."
  if (rooted) {
    out += '/';
    r = dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        out.pop_back();
        while (out.size() > dotdot && out.back() != '/') out.pop_back();
        if (out.size() > dotdot && out.back() == '/') out.pop_back();
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += '/';
      for (; r < n && path[r] != '/'; ++r) out += path[r];
    }
  }
  return out.empty() ? "." : out;
}

// The non-empty parts joined with "/" and cleaned up; "" when all parts are empty.
std::string joinPath(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const auto part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? std::string() : cleanPath(joined);
}

std::string nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Reads at most limit bytes of the file; a longer file is an error. The file is opened without
// waiting, so a named pipe with no writer gives an empty text instead of blocking the command.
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
      return {{}, Error("read " + path + ": file is larger than " + std::to_string(limit) + " bytes")};
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return {std::move(contents), std::nullopt};
}

// True when nothing at all is found under the path; a file that exists but cannot be read, or a
// path that cannot be searched, is not missing.
bool isMissing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

void readNameAndGuid(json::Reader& reader, json::Value& value, std::string_view typeName, std::string& guid,
                     std::string& name) {
  reader.object(value, typeName, [&](json::Member& m) { m.string("Guid", guid) || m.string("Name", name); });
}

}  // namespace

Result<std::string> getHomeDirectory() {
  if (std::string home = nonEmptyEnv("HOME"); !home.empty()) return {std::move(home), std::nullopt};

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

Result<std::string> getConfigFileContents() {
  auto home = getHomeDirectory();
  if (home.err) return {{}, Error("Error trying to access cf config.json file: " + home.err->text())};
  std::string path = joinPath({home.value, ".cf", "config.json"});
  if (const std::string cfHome = nonEmptyEnv("CF_HOME"); !cfHome.empty()) {
    // cf itself keeps its file in CF_HOME/.cf; a file directly in CF_HOME still comes first, and
    // when neither is there the error names the one in CF_HOME.
    path = joinPath({cfHome, "config.json"});
    if (std::string cfOwn = joinPath({cfHome, ".cf", "config.json"}); isMissing(path) && !isMissing(cfOwn)) {
      path = std::move(cfOwn);
    }
  }
  auto contents = readBounded(path, kMaxConfigFileBytes);
  if (contents.err) return {{}, Error("Error trying to access cf config.json file: " + contents.err->text())};
  return contents;
}

Result<CFConfigJson> GetCFConfigJson() {
  auto contents = getConfigFileContents();
  if (contents.err) return {{}, Error("Error getting cf config: " + contents.err->text())};
  return decodeCFConfigJson(contents.value);
}

Result<CFConfigJson> decodeCFConfigJson(std::string_view contents) {
  Result<CFConfigJson> result;
  CFConfigJson& config = result.value;
  const MaybeError err =
      json::decode(contents, "util.CFConfigJson", [&](json::Reader& reader, json::Value& root) {
        reader.object(root, "util.CFConfigJson", [&](json::Member& m) {
          m.string("AccessToken", config.AccessToken) ||
              m.custom("SpaceFields",
                       [&](json::Reader& r, json::Value& v) {
                         readNameAndGuid(r, v, "util.CFConfigJsonSpaceFields", config.SpaceFields.Guid,
                                         config.SpaceFields.Name);
                       }) ||
              m.custom("OrganizationFields",
                       [&](json::Reader& r, json::Value& v) {
                         readNameAndGuid(r, v, "util.CFConfigJsonOrganizationFields",
                                         config.OrganizationFields.Guid, config.OrganizationFields.Name);
                       }) ||
              m.string("Locale", config.Locale);
        });
      });
  if (err) result.err = Error("Error getting cf config: " + err->text());
  return result;
}

}  // namespace korvane::config
