#pragma once
// Fuzz inputs that stand for several texts carry them separated by NUL bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzz {

// The pieces between NUL bytes, empty ones included: "a\0\0b" gives "a", "", "b"; "" gives "".
template <class Piece = std::string_view>
std::vector<Piece> splitAtNul(std::string_view text) {
  std::vector<Piece> pieces;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace korvane::fuzz
