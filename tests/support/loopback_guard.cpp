#include "support/loopback_guard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace korvane::testing {
namespace {

bool isLoopback(const in_addr& a) {
  return (ntohl(a.s_addr) >> 24) == 127;
}

bool isLoopback(const in6_addr& a) {
  if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
  if (!IN6_IS_ADDR_V4MAPPED(&a)) return false;
  in_addr v4{};
  std::memcpy(&v4, &a.s6_addr[12], sizeof v4);
  return isLoopback(v4);
}

// The address as text when it is outside loopback.
template <class Address>
std::optional<std::string> unlessLoopback(int family, const Address& address) {
  if (isLoopback(address)) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = "?";
  ::inet_ntop(family, &address, text, sizeof text);
  return text;
}

// The IP address a connection is asked for, as text, when it is outside loopback; none for loopback
// and for other kinds of socket.
std::optional<std::string> outsideLoopback(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    return unlessLoopback(AF_INET, v4.sin_addr);
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    return unlessLoopback(AF_INET6, v6.sin6_addr);
  }
  return std::nullopt;
}

[[noreturn]] void refuse(const std::string& what) {
  const std::string line =
      std::string(kLeftLoopbackMarker) + what + ": a test may only reach 127.0.0.0/8 and ::1\n";
  [[maybe_unused]] const auto written = ::write(2, line.data(), line.size());
  ::_exit(kLeftLoopbackStatus);
}

// The C library's own function (or a sanitizer's wrapper of it), found past this program.
template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

bool isLoopbackAddress(std::string_view host) {
  const std::string text(host);
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return isLoopback(v4);
  in6_addr v6{};
  return ::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && isLoopback(v6);
}

bool isLoopbackUrl(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close != std::string_view::npos && isLoopbackAddress(authority.substr(1, close - 1));
  }
  return isLoopbackAddress(authority.substr(0, authority.find(':')));
}

}  // namespace korvane::testing

// The stand-ins. The HTTP library is loaded at run time and finds these before the C library's, as
// does every other library of the test program (the build exports both names from each test).
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
  if (node != nullptr && !korvane::testing::isLoopbackAddress(node)) {
    korvane::testing::refuse("lookup of the host name \"" + std::string(node) + "\"");
  }
  static const auto real = korvane::testing::next<decltype(&getaddrinfo)>("getaddrinfo");
  return real(node, service, hints, found);
}

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  if (const auto outside = korvane::testing::outsideLoopback(address, length)) {
    korvane::testing::refuse("connection to " + *outside);
  }
  static const auto real = korvane::testing::next<decltype(&connect)>("connect");
  return real(fd, address, length);
}
