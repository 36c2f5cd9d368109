#pragma once
// A TCP connection to the host on 127.0.0.1: what differs by platform of the RPC connection
// (loopback_socket_posix.cpp, loopback_socket_windows.cpp: Winsock).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::host {

class LoopbackSocket {
 public:
  using Clock = std::chrono::steady_clock;

  LoopbackSocket() = default;
  ~LoopbackSocket() { close(); }
  LoopbackSocket(LoopbackSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  LoopbackSocket& operator=(LoopbackSocket&& other) noexcept;
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  // Connects to 127.0.0.1:port within the limit, with no delay for small writes. Errors read as the
  // host's own language words them for the address given: "dial tcp 127.0.0.1:1: connect: connection
  // refused" (on Windows "connectex: No connection could be made because the target machine actively
  // refused it."), or "dial tcp 127.0.0.1:1: i/o timeout".
  static Result<LoopbackSocket> dial(std::uint16_t port, std::string_view address,
                                     std::chrono::milliseconds limit);

  bool isOpen() const { return handle_ != kNone; }
  void close();

  // Sends all of bytes by the deadline. Errors: "write timed out", or "write: <reason>".
  MaybeError sendAll(std::string_view bytes, Clock::time_point deadline);

  // What the peer has sent, waiting for it until the deadline. The count of bytes put into buffer
  // (0 at the end of the stream), or timedOut when nothing came in time; errors read "read: <reason>".
  struct Received {
    std::size_t count = 0;
    bool timedOut = false;
  };
  Result<Received> receive(char* buffer, std::size_t size, Clock::time_point deadline);

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit LoopbackSocket(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;
};

// Milliseconds from now to the deadline, 0 when it has passed, capped to what a wait takes.
int millisecondsLeft(LoopbackSocket::Clock::time_point deadline);

}  // namespace korvane::host
