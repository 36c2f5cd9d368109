#pragma once
// Finds where the list answer may be cut while it arrives (see summary_stream.h): the commas
// between the members of its root object that follow a member whose value ends in a quote or a
// bracket. The text before such a comma may then be malformed only before it, where a part cut
// there finds the same fault as the whole body; after a key, a colon, or a number or word that may
// be cut short, a closing brace in the comma's place would be read differently. It follows strings
// and nesting only as far as that needs; the parser checks the rest.
#include <cstddef>
#include <string_view>

namespace korvane::model {

class ListCuts {
 public:
  // How the bytes are examined: one at a time, or (on processors with SSE2) sixteen at a time,
  // stopping only at quotes and brackets, commas and colons. Both find the same places.
  enum class Method { Bytes, Blocks };
#if defined(__SSE2__)
  static constexpr Method kFastest = Method::Blocks;
#else
  static constexpr Method kFastest = Method::Bytes;
#endif

  // Reads text from position from (where the last call stopped) to its end; text holds everything
  // since the body's start or the last cut. Returns the last place to cut found in it, or 0.
  template <Method method = kFastest>
  std::size_t scan(std::string_view text, std::size_t from);

 private:
  enum class Root { Unknown, Object, Other };

  // Handles one byte outside strings that is not white space; returns true when it is a place to
  // cut. text is needed to look back at what came before a comma.
  bool structural(std::string_view text, std::size_t at);
  // The end of the string that is open at position from: the position after its closing quote, or
  // text.size() when it is still open.
  std::size_t stringEnd(std::string_view text, std::size_t from);

  Root root_ = Root::Unknown;
  std::size_t depth_ = 0;
  bool inString_ = false;
  bool rootClosed_ = false;
  bool afterColon_ = false;  // a colon came at depth 1 since the last comma there
};

extern template std::size_t ListCuts::scan<ListCuts::Method::Bytes>(std::string_view, std::size_t);
extern template std::size_t ListCuts::scan<ListCuts::Method::Blocks>(std::string_view, std::size_t);

}  // namespace korvane::model
