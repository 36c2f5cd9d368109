// The connection to the host over Winsock: what arrives, the end of the stream, a wait that runs
// out, and a refused connection worded as a Go client on Windows words it.
#include <gtest/gtest.h>
#include <winsock2.h>

#include "errors/system_error.h"
#include "host/loopback_socket.h"

namespace korvane::host {
namespace {

using namespace std::chrono_literals;

// A listening socket on a free loopback port; connections complete in its backlog.
class Listener {
 public:
  Listener() {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(s_, 4);
    int len = sizeof sa;
    getsockname(s_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~Listener() { closesocket(s_); }
  std::uint16_t port() const { return port_; }
  SOCKET accept() const { return ::accept(s_, nullptr, nullptr); }

 private:
  SOCKET s_;
  std::uint16_t port_ = 0;
};

TEST(LoopbackSocket, ReceivesUntilTheEndOfTheStream) {
  auto first = LoopbackSocket::dial(1, "127.0.0.1:1", 1s);  // starts Winsock for the listener too
  Listener listener;
  auto dialed = LoopbackSocket::dial(listener.port(), "address", 2s);
  ASSERT_TRUE(dialed.ok()) << dialed.err->text();
  const SOCKET peer = listener.accept();
  ASSERT_FALSE(dialed.value.sendAll("ping", LoopbackSocket::Clock::now() + 1s));
  char buffer[16];
  ASSERT_EQ(recv(peer, buffer, sizeof buffer, 0), 4);

  auto nothing = dialed.value.receive(buffer, sizeof buffer, LoopbackSocket::Clock::now() + 100ms);
  ASSERT_TRUE(nothing.ok());
  EXPECT_TRUE(nothing.value.timedOut);
  send(peer, "pong", 4, 0);
  auto got = dialed.value.receive(buffer, sizeof buffer, LoopbackSocket::Clock::now() + 2s);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::string(buffer, got.value.count), "pong");
  closesocket(peer);
  auto end = dialed.value.receive(buffer, sizeof buffer, LoopbackSocket::Clock::now() + 2s);
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(end.value.count, 0u);
  EXPECT_FALSE(end.value.timedOut);
}

TEST(LoopbackSocket, ARefusedConnectionReadsAsOnWindows) {
  std::uint16_t port = 0;
  {
    Listener closed;  // a port that was just free
    port = closed.port();
  }
  auto dialed = LoopbackSocket::dial(port, "127.0.0.1:" + std::to_string(port), 5s);
  ASSERT_FALSE(dialed.ok());
  EXPECT_EQ(dialed.err->text(), "dial tcp 127.0.0.1:" + std::to_string(port) +
                                    ": connectex: " + errors::systemErrorText(WSAECONNREFUSED));
}

}  // namespace
}  // namespace korvane::host
