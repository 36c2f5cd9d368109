#pragma once
// Tests talk to 127.0.0.1 and ::1 only. Every test program is linked with a guard that stands in for
// the C library's host-name lookup and connect: a lookup of any name but a loopback address, or a
// connection to an address outside 127.0.0.0/8 and ::1, ends the process at once with
// kLeftLoopbackStatus and a line starting with kLeftLoopbackMarker on standard error, before a query
// or a token leaves the machine. runInChild turns such an end into a test failure; a test that does
// it in its own process fails as a whole.
#include <string_view>

namespace korvane::testing {

inline constexpr int kLeftLoopbackStatus = 86;
inline constexpr std::string_view kLeftLoopbackMarker = "loopback guard: ";

// "127.0.0.1", "127.5.6.7", "::1", "::ffff:127.0.0.1": true. Names, other addresses: false.
bool isLoopbackAddress(std::string_view host);

// A URL whose host is a loopback address ("https://127.0.0.1:8443/x", "http://[::1]:80"); a URL
// with a host name, another address or no host at all is not.
bool isLoopbackUrl(std::string_view url);

}  // namespace korvane::testing
