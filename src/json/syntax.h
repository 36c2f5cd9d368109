#pragma once
// Describes why a text is not valid JSON, in the words users of the service's other clients see,
// e.g. "invalid character '<' looking for beginning of value" or "unexpected end of JSON input".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::json {

// The first syntax error of text, or none when text is one valid JSON value (surrounded by
// white space at most). Nesting deeper than maxDepth is reported as an error too.
std::optional<std::string> syntaxError(std::string_view text, std::size_t maxDepth);

}  // namespace korvane::json
