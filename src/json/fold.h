#pragma once
// Key comparison without regard to letter case, as the service's clients match JSON keys to members.
#include <string_view>

namespace korvane::json {

// True when a and b are equal under simple case folding of ASCII letters, with the two non-ASCII
// folds that also apply to ASCII letters: KELVIN SIGN (U+212A) ~ k and LONG S (U+017F) ~ s.
// Other non-ASCII characters must match exactly.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace korvane::json
