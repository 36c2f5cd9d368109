/*
 * Plays the host on a background thread, which counts the gob values it has received to tell when
 * a call is complete and then writes the next prepared reply. Connections are served one after
 * another, each read to its end before the next is accepted. The thread fills received_ without a
 * lock, so received() joins it before handing the bytes out. A single poll waits ten seconds at
 * most.
 */
#include "host/scripted_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gob/wire.h"

namespace korvane::testing {

namespace {

int listenLoopback(std::string& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ::listen(fd, 8);
  // The port was left at zero, so the kernel chose one; it has to be asked which.
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  port = std::to_string(ntohs(sa.sin_port));
  return fd;
}

// Number of complete value messages (not definitions) at the start of a stream.
size_t completeValues(const std::string& stream) {
  size_t values = 0;
  gob::Reader r(stream);
  while (r.remaining() > 0) {
    const uint64_t length = r.readUint();
    if (r.failed() || length > r.remaining()) break;
    auto payload = r.take(length);
    gob::Reader p(payload);
    // A negative type id marks a definition, which is not counted; id 65 of a header is.
    if (p.readInt() >= 0) ++values;
  }
  return values;
}

// Waits up to ten seconds for something to read; false on time-out or end of stream.
bool readSome(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

ScriptedHost::ScriptedHost(std::vector<std::vector<std::string>> connections, bool hangAtEnd)
    : connections_(std::move(connections)), hangAtEnd_(hangAtEnd) {
  listener_ = listenLoopback(port_);
  // Sized before the thread starts, since serve() holds a reference to an element while it reads.
  received_.resize(connections_.size());
  thread_ = std::thread([this] { serve(); });
  while (!listening_.load()) std::this_thread::yield();
}

ScriptedHost::~ScriptedHost() {
  // The thread polls listener_, so it must end before the descriptor is closed.
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

const std::vector<std::string>& ScriptedHost::received() {
  if (thread_.joinable()) thread_.join();
  return received_;
}

void ScriptedHost::serve() {
  for (size_t c = 0; c < connections_.size(); ++c) {
    pollfd p{listener_, POLLIN, 0};
    listening_ = true;
    if (::poll(&p, 1, 10000) <= 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string& got = received_[c];
    bool open = true;
    const auto& replies = connections_[c];
    // A call is two values, so reply 0 waits for two and reply 1 for four.
    for (size_t i = 0; i < replies.size() && open; ++i) {
      while (open && completeValues(got) < 2 * (i + 1)) open = readSome(fd, got);
      if (open) ::send(fd, replies[i].data(), replies[i].size(), MSG_NOSIGNAL);
    }
    // Skipping the shutdown leaves the client with silence instead of an end of stream.
    if (hangAtEnd_ && c + 1 == connections_.size()) {
      while (open) open = readSome(fd, got);  // until the client gives up and hangs up
    } else {
      ::shutdown(fd, SHUT_WR);
      while (open) open = readSome(fd, got);
    }
    ::close(fd);
  }
}

std::string closedPort() {
  std::string port;
  ::close(listenLoopback(port));
  return port;
}

}  // namespace korvane::testing
