// macOS has neither SOCK_CLOEXEC nor SOCK_NONBLOCK, and the socket itself is told not to raise
// SIGPIPE (SO_NOSIGPIPE), for every write on it.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "host/stream_socket.h"

namespace korvane::host {

int openStreamSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int one = 1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

ssize_t sendWithoutSignal(int fd, const char* data, std::size_t size) {
  return ::send(fd, data, size, 0);
}

}  // namespace korvane::host
