#pragma once
// ASCII letter case, for the texts of protocols and of the service (header names, schemes, status
// words), which never depend on the user's locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::text {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with A-Z turned to a-z (asciiLower) or a-z to A-Z (asciiUpper); other bytes unchanged.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

// Whether the texts are equal, or text starts with prefix, when ASCII letter case is ignored.
bool equalIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The length of the longest start of text made of printable ASCII (0x20 to 0x7E), which every
// terminal shows as it is, one column a byte. Reads eight bytes at a time: most texts of the
// service are all of it.
std::size_t plainAsciiPrefix(std::string_view text);

// Whether every byte is below 0x80, eight at a time.
bool isAscii(std::string_view text);

}  // namespace korvane::text
