#pragma once
// The exact reading of a JSON text, run only when the fast parser refuses one: it decides with the
// grammar and limits that the service's other clients apply, words the first fault the way they do
// ("invalid character 'x' after top-level value", "unexpected end of JSON input"), and otherwise
// writes the same document in a form the fast parser takes, with the text its clients would decode.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::json {

// Open containers allowed at once; one more is an error.
inline constexpr std::size_t kMaxNesting = 10000;

// How the numbers of a document are used: decoded as written into integer members, or first held
// as 64-bit floats (the list answer, whose members are read as values of any kind).
enum class Numbers { AsWritten, AsFloats };

// A number written differently in the normalised text: where it starts there, and as received.
struct RewrittenNumber {
  std::size_t offset;
  std::string literal;
};

struct Normalized {
  // Inside strings, each escaped surrogate without its partner and each byte that is not part of
  // valid UTF-8 become U+FFFD. Numbers that the fast parser cannot hold become 0.5 (AsWritten: any
  // integer member refuses them, quoting the literal) or the nearest float (AsFloats).
  std::string text;
  std::vector<RewrittenNumber> numbers;  // in order of offset
  // AsFloats: the first number beyond the range of a 64-bit float, as written.
  std::optional<std::string> floatOverflow;
};

// The document normalised, or the text of its first syntax error.
std::variant<Normalized, std::string> readExactly(std::string_view text, Numbers numbers);

// The first syntax error of a text that may stop anywhere, even inside a value: none when every
// byte it has stands where it stands in some document.
std::optional<std::string> faultBeforeEnd(std::string_view text);

// The number at path in a valid document: path holds, from the root down, the position of the
// member in its object or of the element in its array. Empty when path leads to no number.
std::string_view numberAt(std::string_view text, std::span<const std::uint32_t> path);

}  // namespace korvane::json
