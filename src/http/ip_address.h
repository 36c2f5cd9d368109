#pragma once
// IP addresses as text: read and written the platform's way (ip_address_posix.cpp,
// ip_address_windows.cpp), and joined with a port as the service's other clients (Go programs) join
// them.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::http {

// The 16 bytes of an IPv4 address (in its IPv4-mapped IPv6 form) or an IPv6 address; none when text
// is neither, e.g. a host name.
std::optional<std::array<unsigned char, 16>> ipAddressBytes(std::string_view text);

// The text of an address of 4 bytes (IPv4) or 16 bytes (IPv6, in its shortest form), as a
// certificate holds it: "127.0.0.1", "::1". "?" for any other length.
std::string ipAddressText(const unsigned char* bytes, std::size_t length);

// "host:port", an IPv6 address in brackets: "127.0.0.1:443", "[::1]:443".
inline std::string joinHostPort(std::string_view host, std::string_view port) {
  const bool v6 = host.find(':') != std::string_view::npos;
  return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + std::string(port);
}

}  // namespace korvane::http
