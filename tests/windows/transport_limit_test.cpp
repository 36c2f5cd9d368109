// The set-up limit of the WinHTTP transport: a server that accepts the connection and then says
// nothing ends the request when the limit runs out, with the text a Go client gives, instead of
// waiting for as long as the command may run.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "http/transport.h"

namespace korvane::http {
namespace {

// A listening socket on a free loopback port that never accepts: connections complete in its
// backlog, and nothing is ever written to them.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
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
  ~SilentServer() {
    closesocket(s_);
    WSACleanup();
  }
  std::string origin(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  SOCKET s_;
  std::uint16_t port_ = 0;
};

TEST(WinHttpTransport, ASilentServerEndsTheSetUpAtItsLimit) {
  const SilentServer server;
  Request request;
  request.Method = "GET";
  request.Url = server.origin("https") + "/v1/info/";
  const TransportResult result =
      sendWithSetupLimit(request, nullptr, BodyLimits{1 << 20, 1 << 20}, nullptr, SetupLimit{1000});
  EXPECT_EQ(result.response.StatusCode, 0);
  EXPECT_EQ(result.transportError, "Get \"" + request.Url + "\": net/http: TLS handshake timeout");
}

}  // namespace
}  // namespace korvane::http
