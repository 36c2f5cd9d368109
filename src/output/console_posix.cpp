/*
 * Implements the platform's output calls on POSIX descriptors, bypassing the C library's buffers,
 * and reports failures as errno values that isClosedPipe and failureText interpret.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "output/console.h"

namespace korvane::output::console {

int writeAll(Stream stream, std::string_view text) {
  const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
  // A write may take only part of the text, so the loop drops what was taken and goes on with the
  // rest.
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
      // A write of zero bytes sets no errno, so EIO stands in; 0 would read as success.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

bool isClosedPipe(int failure) {
  return failure == EPIPE;
}

std::string failureText(int failure) {
  return std::error_code(failure, std::generic_category()).message();
}

bool stdoutShowsColors() {
  return isatty(STDOUT_FILENO) == 1;
}

void enableColorsOnConsole() {}

void endProcess(int status) {
  _exit(status);
}

}  // namespace korvane::output::console
