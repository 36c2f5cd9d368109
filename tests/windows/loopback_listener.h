#pragma once
// A listening socket on a free loopback port, for the tests of the Windows platform files: connections
// complete in its backlog whether or not it accepts them. It starts Winsock for itself.
#include <winsock2.h>

#include <cstdint>
#include <string>

namespace korvane::testing {

class LoopbackListener {
 public:
  LoopbackListener() {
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
  ~LoopbackListener() {
    closesocket(s_);
    WSACleanup();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>" for scheme "https".
  std::string origin(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }
  SOCKET accept() const { return ::accept(s_, nullptr, nullptr); }

 private:
  SOCKET s_;
  std::uint16_t port_ = 0;
};

}  // namespace korvane::testing
