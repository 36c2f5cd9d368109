/*
 * Converts IP addresses between text and bytes with inet_pton and inet_ntop, trying IPv4 first and
 * storing it in 16 bytes.
 */
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "http/ip_address.h"

namespace korvane::http {

std::optional<std::array<unsigned char, 16>> ipAddressBytes(std::string_view text) {
  const std::string s(text);
  std::array<unsigned char, 16> bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(bytes.data() + 12, &v4, 4);
    return bytes;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
  std::memcpy(bytes.data(), &v6, 16);
  return bytes;
}

std::string ipAddressText(const unsigned char* bytes, std::size_t length) {
  char text[INET6_ADDRSTRLEN] = {};
  const int family = length == 4 ? AF_INET : length == 16 ? AF_INET6 : 0;
  if (family == 0 || inet_ntop(family, bytes, text, sizeof text) == nullptr) return "?";
  return text;
}

}  // namespace korvane::http
