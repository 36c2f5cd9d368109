#pragma once
// An IP address given as text, read the platform's way (ip_address_posix.cpp, ip_address_windows.cpp).
#include <array>
#include <optional>
#include <string_view>

namespace korvane::http {

// The 16 bytes of an IPv4 address (in its IPv4-mapped IPv6 form) or an IPv6 address; none when text
// is neither, e.g. a host name.
std::optional<std::array<unsigned char, 16>> ipAddressBytes(std::string_view text);

}  // namespace korvane::http
