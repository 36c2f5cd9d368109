#pragma once
// Which characters a quoted text may show as they are.

namespace korvane {

// Letters, marks, numbers, punctuation, symbols and the ASCII space (Unicode 13 categories).
bool isPrintable(char32_t rune);

}  // namespace korvane
