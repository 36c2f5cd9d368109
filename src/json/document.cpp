#include "json/document.h"

#include <algorithm>

namespace korvane::json {
namespace {

// Parses text into root. The parser's room is made for the nesting limit and grows with the texts
// it is given, so a parser that reads many small documents in turn allocates once.
simdjson::error_code parseInto(simdjson::dom::parser& parser, std::size_t& allocated, std::string_view text,
                               std::size_t capacity, Value& root) {
  if (allocated == 0 || text.size() > allocated) {
    const std::size_t room = std::max(text.size(), allocated + allocated / 2);
    if (auto code = parser.allocate(room, kMaxNesting); code != simdjson::SUCCESS) {
      allocated = 0;
      return code;
    }
    allocated = room;
  }
  const bool padded = capacity >= text.size() + simdjson::SIMDJSON_PADDING;
  return parser.parse(text.data(), text.size(), !padded).get(root);
}

}  // namespace

MaybeError Document::parse(std::string_view text, std::size_t capacity, Numbers numbers) {
  numbers_ = numbers;
  refusedForRange_ = false;
  text_ = {};
  normalized_.clear();
  rewritten_.clear();
  // A byte-order mark is refused by the service's other clients; the exact reading words it.
  const bool mark = text.substr(0, 3) == "\xEF\xBB\xBF";
  if (!mark && parseInto(parser_, allocated_, text, capacity, root_) == simdjson::SUCCESS) {
    if (numbers == Numbers::AsWritten) {
      text_ = text;
    }
    return std::nullopt;
  }
  auto exact = readExactly(text, numbers);
  if (auto* fault = std::get_if<std::string>(&exact)) {
    return Error(std::move(*fault));
  }
  auto& normal = std::get<Normalized>(exact);
  normalized_ = std::move(normal.text);
  rewritten_ = std::move(normal.numbers);
  normalized_.reserve(normalized_.size() + simdjson::SIMDJSON_PADDING);
  if (auto code = parseInto(parser_, allocated_, normalized_, normalized_.capacity(), root_);
      code != simdjson::SUCCESS) {
    // The exact reading accepted the document and wrote it in a form the parser takes; this
    // cannot happen unless the two disagree, and then the body is refused rather than guessed at.
    return Error(std::string("json: ") + simdjson::error_message(code));
  }
  text_ = normalized_;
  if (normal.floatOverflow && root_.type() == simdjson::dom::element_type::OBJECT) {
    // Every value of the list answer is held as a float: a number beyond that range fails it.
    refusedForRange_ = true;
    return Error("json: cannot unmarshal number " + *normal.floatOverflow + " into Go value of type float64");
  }
  return std::nullopt;
}

std::string Document::numberAt(std::span<const std::uint32_t> path) const {
  const std::string_view token = json::numberAt(text_, path);
  if (!normalized_.empty() && !token.empty()) {
    const std::size_t offset = static_cast<std::size_t>(token.data() - normalized_.data());
    const auto it = std::lower_bound(rewritten_.begin(), rewritten_.end(), offset,
                                     [](const RewrittenNumber& n, std::size_t at) { return n.offset < at; });
    if (it != rewritten_.end() && it->offset == offset) {
      return it->literal;
    }
  }
  return std::string(token);
}

std::string_view Document::kernel() {
  return simdjson::get_active_implementation()->name();
}

}  // namespace korvane::json
