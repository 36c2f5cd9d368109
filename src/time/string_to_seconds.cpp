/*
 * Tries the text as a duration with units first, then as a plain integer.
 */
#include "time/string_to_seconds.h"

#include <string>

#include "text/decimal.h"
#include "time/duration.h"

namespace korvane::time {

Result<std::int64_t> StringToSeconds(std::string_view text) {
  if (auto duration = parseDuration(text); duration.ok()) {
    // Integer division drops the fraction toward zero.
    return {std::chrono::duration_cast<std::chrono::seconds>(duration.value).count(), std::nullopt};
  }
  // A bare "300" gets here because parseDuration rejects a missing unit; "0" is already accepted
  // there.
  if (const auto seconds = text::parseDecimalInteger(text)) return {*seconds, std::nullopt};
  return {-1, Error("Invalid duration " + std::string(text))};
}

}  // namespace korvane::time
