/*
 * Appends trace text to a file through a POSIX descriptor that the object owns and closes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "output/trace_file.h"

namespace korvane::output::trace {

std::unique_ptr<TraceFile> TraceFile::open(std::string_view path) {
  const std::string name(path);
  // O_APPEND puts each write at the file's current end. Mode 0600 applies only on creation, so an
  // existing file keeps its permissions.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TraceFile>(new TraceFile(fd));
}

TraceFile::~TraceFile() {
  ::close(static_cast<int>(handle_));
}

void TraceFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace korvane::output::trace
