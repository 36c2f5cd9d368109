#pragma once
// Which characters a quoted text may show as they are.

namespace korvane::text {

// Letters, marks, numbers, punctuation, symbols and the ASCII space (Unicode 13 categories).
bool shownInQuotes(char32_t rune);

}  // namespace korvane::text
