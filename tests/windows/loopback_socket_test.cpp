// The connection to the host over Winsock: what arrives, the end of the stream, a wait that runs
// out, and a refused connection worded as a Go client on Windows words it.
#include <gtest/gtest.h>
#include <winsock2.h>

#include "errors/system_error.h"
#include "host/loopback_socket.h"
#include "windows/loopback_listener.h"

namespace korvane::host {
namespace {

using namespace std::chrono_literals;

using Listener = testing::LoopbackListener;

TEST(LoopbackSocket, ReceivesUntilTheEndOfTheStream) {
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
