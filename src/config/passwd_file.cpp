/*
 * Scans the passwd text line by line and returns the home field of the first usable line with the
 * wanted id.
 */
#include "config/passwd_file.h"

#include <charconv>
#include <vector>

namespace korvane::config {

std::optional<std::string> homeInPasswd(std::string_view passwd, unsigned long uid) {
  while (!passwd.empty()) {
    const auto end = passwd.find('\n');
    std::string_view line = passwd.substr(0, end);
    // Advances before any check, so every continue below moves on to the next line.
    passwd.remove_prefix(end == std::string_view::npos ? passwd.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '+' || line.front() == '-' || line.front() == '#') continue;
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
      const auto colon = line.find(':', from);
      // Empty fields are kept so that positions hold: "u:x:1000:1000::/home/u:/bin/sh" has "1000"
      // at 2 and "/home/u" at 5.
      fields.push_back(line.substr(from, colon == std::string_view::npos ? colon : colon - from));
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    if (fields.size() < 6) continue;
    unsigned long id = 0;
    const std::string_view text = fields[2];
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole field must be a number, so "10x" does not match id 10.
    if (ec != std::errc{} || stop != text.data() + text.size() || text.empty() || id != uid) continue;
    return std::string(fields[5]);
  }
  return std::nullopt;
}

}  // namespace korvane::config
