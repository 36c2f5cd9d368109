#pragma once
// Service text shown to the user at a bounded length.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::service {

// The most of an error answer's body that an error text shows.
inline constexpr std::size_t kShownBodyBytes = 4096;

// text when it has at most limit bytes and nothing was dropped before; otherwise its first bytes
// up to limit (never splitting a UTF-8 character) followed by " [... N more bytes not shown]",
// N counting the bytes cut here and the dropped ones.
std::string cutText(std::string_view text, std::size_t limit, std::size_t dropped = 0);

}  // namespace korvane::service
