#include "output/streams.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace korvane::output {
namespace {

struct Stream {
  explicit Stream(int descriptor) : fd(descriptor) {}
  const int fd;
  std::mutex mutex;
  std::atomic<int> failure{0};
};

// Never destroyed: threads may still write while the process ends.
Stream& out() {
  static Stream* s = new Stream(STDOUT_FILENO);
  return *s;
}
Stream& err() {
  static Stream* s = new Stream(STDERR_FILENO);
  return *s;
}

// Writes all of text; 0, or the error number of the write that failed.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output inherited in non-blocking mode: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

void write(Stream& stream, std::string_view text) {
  std::lock_guard lock(stream.mutex);
  if (stream.failure.load() != 0) return;
  if (const int failed = writeAll(stream.fd, text)) stream.failure.store(failed);
}

}  // namespace

void writeStdout(std::string_view text) {
  write(out(), text);
}
void writeStderr(std::string_view text) {
  write(err(), text);
}

int closeStdoutForExit() {
  out().mutex.lock();  // never unlocked: the process is ending
  return out().failure.load();
}

}  // namespace korvane::output
