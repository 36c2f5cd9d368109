/*
 * Converts IP addresses between text and bytes with the wide-character Winsock calls, going
 * through UTF-16 in both directions.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <iterator>

#include "http/ip_address.h"
#include "text/utf16.h"

namespace korvane::http {

std::optional<std::array<unsigned char, 16>> ipAddressBytes(std::string_view text) {
  const std::wstring wide = text::toUtf16(text);
  std::array<unsigned char, 16> bytes{};
  in_addr v4{};
  if (InetPtonW(AF_INET, wide.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(bytes.data() + 12, &v4, 4);
    return bytes;
  }
  in6_addr v6{};
  if (InetPtonW(AF_INET6, wide.c_str(), &v6) != 1) return std::nullopt;
  std::memcpy(bytes.data(), &v6, 16);
  return bytes;
}

std::string ipAddressText(const unsigned char* bytes, std::size_t length) {
  wchar_t text[64] = {};
  const int family = length == 4 ? AF_INET : length == 16 ? AF_INET6 : 0;
  // InetNtopW counts its buffer in characters, hence std::size; sizeof would give the larger count
  // of bytes.
  if (family == 0 || InetNtopW(family, bytes, text, std::size(text)) == nullptr) return "?";
  return text::fromUtf16(text);
}

}  // namespace korvane::http
