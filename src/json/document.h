#pragma once
// The one place that decides whether a body is JSON the service's other clients accept: any
// document of the JSON grammar nested at most 10,000 deep; inside strings, an escaped surrogate
// without its partner and each byte that is not part of valid UTF-8 stand for U+FFFD; numbers are
// checked only where a member takes them (the reader does that). simdjson's parser, dispatched at
// run time to the kernel that fits the processor, reads every body first; only when it refuses one
// does the exact reading of exact.h decide, word the fault, or hand the parser a normalised text.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "json/exact.h"

namespace korvane::json {

using Value = simdjson::dom::element;

class Document {
 public:
  // Parses text. capacity is the number of bytes readable from text.data(): with room for the
  // parser's padding the text is read in place, else copied once. On success root() stays valid
  // for the life of the Document; text itself need not outlive the call when numbers are
  // Numbers::AsFloats.
  MaybeError parse(std::string_view text, std::size_t capacity, Numbers numbers);

  Value root() const { return root_; }
  // True when the last parse failed only because a number in an object is beyond the range of a
  // float (Numbers::AsFloats); the document itself is well formed.
  bool refusedForRange() const { return refusedForRange_; }
  Numbers numbers() const { return numbers_; }

  // The number at path (see numberAt) as the body wrote it, for error texts.
  std::string numberAt(std::span<const std::uint32_t> path) const;

  // The name of the kernel the parser runs on this processor, e.g. "haswell".
  static std::string_view kernel();

 private:
  simdjson::dom::parser parser_;
  Value root_;
  Numbers numbers_ = Numbers::AsWritten;
  bool refusedForRange_ = false;
  std::size_t allocated_ = 0;  // the text size the parser has room for
  std::string_view text_;      // what root_ was parsed from (AsWritten only)
  std::string normalized_;     // the exact reading's text, when the parser refused the body
  std::vector<RewrittenNumber> rewritten_;
};

}  // namespace korvane::json
