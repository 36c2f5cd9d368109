/*
 * Implements the loopback connection with POSIX sockets. Each operation tries the system call
 * first and polls when the call cannot finish at once, which is how the time limits are applied to
 * a non-blocking descriptor. Errors are returned as text built from errno, and the socket object
 * owns the descriptor throughout.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "errors/errno_text.h"
#include "host/loopback_socket.h"
#include "host/stream_socket.h"

namespace korvane::host {

Result<LoopbackSocket> LoopbackSocket::dial(std::uint16_t port, std::string_view address,
                                            std::chrono::milliseconds limit) {
  Result<LoopbackSocket> out;
  const std::string prefix = "dial tcp " + std::string(address) + ": ";
  const int fd = openStreamSocket();
  if (fd < 0) {
    out.err = Error(prefix + "socket: " + errors::errnoText(errno));
    return out;
  }
  // From here the object owns the descriptor, so the early returns below close it.
  LoopbackSocket socket(fd);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  // EINPROGRESS means the connection attempt continues in the background and poll reports when it
  // has ended.
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) == 0) {
      out.err = Error(prefix + "i/o timeout");
      return out;
    }
    // Writability shows that the attempt ended, not that it succeeded; the outcome is in SO_ERROR.
    int soerr = 0;
    socklen_t len = sizeof soerr;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    // Puts the late outcome where an immediate failure leaves it, so one branch below words both.
    errno = soerr;
    rc = soerr != 0 ? -1 : 0;
  }
  if (rc != 0) {
    out.err = Error(prefix + "connect: " + errors::errnoText(errno));
    return out;
  }
  // Turns off the delay that would hold back small writes to merge them.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  out.value = std::move(socket);
  return out;
}

void LoopbackSocket::close() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  // Makes a second close, such as the destructor's after an explicit one, do nothing.
  handle_ = kNone;
}

MaybeError LoopbackSocket::sendAll(std::string_view bytes, Clock::time_point deadline) {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t n = sendWithoutSignal(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // The kernel may take just part of the data; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // The deadline is looked at when the send buffer is full. Once it has passed the wait is 0
      // and poll returns immediately.
      if (::poll(&p, 1, millisecondsLeft(deadline)) == 0) return Error("write timed out");
      continue;
    }
    return Error("write: " + errors::errnoText(errno));
  }
  return std::nullopt;
}

Result<LoopbackSocket::Received> LoopbackSocket::receive(char* buffer, std::size_t size,
                                                         Clock::time_point deadline) {
  const int fd = static_cast<int>(handle_);
  Result<Received> out;
  for (;;) {
    // Reading comes before the deadline check, so data that has already arrived is delivered even
    // when the time is up.
    const ssize_t n = ::recv(fd, buffer, size, 0);
    if (n >= 0) {
      out.value.count = static_cast<std::size_t>(n);
      return out;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      out.err = Error("read: " + errors::errnoText(errno));
      return out;
    }
    pollfd p{fd, POLLIN, 0};
    const int wait = millisecondsLeft(deadline);
    if (wait == 0 || ::poll(&p, 1, wait) == 0) {
      out.value.timedOut = true;
      return out;
    }
  }
}

}  // namespace korvane::host
