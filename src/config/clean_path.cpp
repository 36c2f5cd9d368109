/*
 * Builds the cleaned path in one left-to-right pass, copying elements to out and undoing the last
 * one at each "..".
 */
#include "config/clean_path.h"

namespace korvane::config {

std::string cleanPath(std::string_view path, char separator) {
  if (path.empty()) return ".";
  const char sep = separator;
  const bool rooted = path[0] == sep;
  const std::size_t n = path.size();
  std::string out;
  std::size_t r = 0;
  std::size_t dotdot = 0;  // out[:dotdot] may not be removed by ".."
  if (rooted) {
    out += sep;
    r = dotdot = 1;
  }
  while (r < n) {
    if (path[r] == sep) {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == sep)) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == sep)) {
      r += 2;
      // Drops the last element and the separator before it: at ".." in "a/b/../c", out goes from
      // "a/b" to "a", and then "/c" is added. In "../../x" nothing is removable, so both ".." stay
      // and dotdot moves past them.
      if (out.size() > dotdot) {
        out.pop_back();
        while (out.size() > dotdot && out.back() != sep) out.pop_back();
        if (out.size() > dotdot && out.back() == sep) out.pop_back();
      } else if (!rooted) {
        if (!out.empty()) out += sep;
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += sep;
      for (; r < n && path[r] != sep; ++r) out += path[r];
    }
  }
  return out.empty() ? "." : out;
}

}  // namespace korvane::config
