/*
 * Linux takes close-on-exec, non-blocking mode and signal suppression as call flags, so each
 * function is one system call.
 */
#include <sys/socket.h>

#include "host/stream_socket.h"

namespace korvane::host {

int openStreamSocket() {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

ssize_t sendWithoutSignal(int fd, const char* data, std::size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

}  // namespace korvane::host
