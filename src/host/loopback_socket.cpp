/*
 * Moves socket ownership and turns a deadline into a wait time for the platform code.
 */
#include "host/loopback_socket.h"

namespace korvane::host {

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
  if (this != &other) {
    // Releases the handle held so far, which would otherwise leak when overwritten.
    close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

int millisecondsLeft(LoopbackSocket::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LoopbackSocket::Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

}  // namespace korvane::host
