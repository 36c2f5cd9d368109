/*
 * Implements the loopback connection with Winsock. The socket is made non-blocking before it
 * connects, so connecting, sending and receiving each try the call first and fall back to a select
 * with a time limit. Errors come from Winsock's own codes, turned into system text, and the socket
 * object owns the handle throughout.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "errors/system_error.h"
#include "host/loopback_socket.h"

namespace korvane::host {
namespace {

// Winsock is started once, on the first connection, and never stopped: the process ends without it.
int startWinsock() {
  // The static keeps the result of the single start, so a failure is reported again on later
  // connections without another try.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started;
}

// Has to run before another Winsock call can replace the thread's last error.
std::string lastErrorText() {
  return errors::systemErrorText(WSAGetLastError());
}

// Waits until the socket can be written (or, with readable, read) or the limit passes; false when
// the time ran out. A failed connection shows in the exception set.
bool waitFor(SOCKET s, bool readable, int milliseconds) {
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  // Splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  // Winsock ignores the first argument. The exception set is watched in both modes, because a
  // refused connection never becomes writable and would otherwise look like a timeout.
  const int n = select(0, readable ? &ready : nullptr, readable ? nullptr : &ready, &failed, &limit);
  return n != 0;
}

}  // namespace

Result<LoopbackSocket> LoopbackSocket::dial(std::uint16_t port, std::string_view address,
                                            std::chrono::milliseconds limit) {
  Result<LoopbackSocket> out;
  const std::string prefix = "dial tcp " + std::string(address) + ": ";
  // No socket can be created before this. WSAStartup returns its error code directly, so the code
  // is worded from rc and not from the last error.
  if (const int rc = startWinsock(); rc != 0) {
    out.err = Error(prefix + "socket: " + errors::systemErrorText(rc));
    return out;
  }
  // The flag keeps child processes from inheriting the handle, which would hold the connection
  // open after this side closes it.
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    out.err = Error(prefix + "socket: " + lastErrorText());
    return out;
  }
  // From here the object owns the handle, so the early returns below close it.
  LoopbackSocket socket(static_cast<std::intptr_t>(s));
  u_long nonBlocking = 1;
  // Must come before connect, which would otherwise block for as long as the system likes and
  // ignore the limit.
  ioctlsocket(s, FIONBIO, &nonBlocking);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    // WSAEWOULDBLOCK means the attempt is under way; other codes are final failures.
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      out.err = Error(prefix + "connectex: " + lastErrorText());
      return out;
    }
    if (!waitFor(s, false, static_cast<int>(limit.count()))) {
      out.err = Error(prefix + "i/o timeout");
      return out;
    }
    // The wait also ends for a refused connection, so SO_ERROR decides whether it stands.
    int soerr = 0;
    int len = sizeof soerr;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soerr), &len);
    if (soerr != 0) {
      out.err = Error(prefix + "connectex: " + errors::systemErrorText(soerr));
      return out;
    }
  }
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  // The move empties the local object, so its destructor leaves the connection open.
  out.value = std::move(socket);
  return out;
}

void LoopbackSocket::close() {
  if (handle_ != kNone) closesocket(static_cast<SOCKET>(handle_));
  handle_ = kNone;
}

MaybeError LoopbackSocket::sendAll(std::string_view bytes, Clock::time_point deadline) {
  const auto s = static_cast<SOCKET>(handle_);
  while (!bytes.empty()) {
    // send takes an int length, so a piece is capped at 1 MiB; 3 MiB needs at least three rounds.
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int n = send(s, bytes.data(), size, 0);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      // The deadline matters when the send buffer is full; as long as send accepts data the loop
      // does not consult it.
      if (!waitFor(s, false, millisecondsLeft(deadline))) return Error("write timed out");
      continue;
    }
    return Error("write: " + lastErrorText());
  }
  return std::nullopt;
}

Result<LoopbackSocket::Received> LoopbackSocket::receive(char* buffer, std::size_t size,
                                                         Clock::time_point deadline) {
  const auto s = static_cast<SOCKET>(handle_);
  Result<Received> out;
  for (;;) {
    // A read is tried before the deadline is checked, so data already received is delivered even
    // when the time is up.
    const int n = recv(s, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (n >= 0) {
      out.value.count = static_cast<std::size_t>(n);
      return out;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      out.err = Error("read: " + lastErrorText());
      return out;
    }
    const int wait = millisecondsLeft(deadline);
    if (wait == 0 || !waitFor(s, true, wait)) {
      out.value.timedOut = true;
      return out;
    }
  }
}

}  // namespace korvane::host
