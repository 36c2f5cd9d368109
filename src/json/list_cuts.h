#pragma once
// Finds where a JSON object arriving as a stream (the list answer, see list_splitter.h) may be cut
// between its members: at the commas of its root object that follow a member whose value is
// complete, that is, ends in a quote or a bracket, or is a whole number or literal (true, false,
// null). The text before such a comma, closed with a brace in its place, can then be malformed only
// where the whole text is, and a reading of it finds the same first fault. After a key, a colon, or a
// number or word that is cut short or wrong, a brace in the comma's place would be read differently
// from the comma, so no cut is made there. It follows strings and nesting only as far as that needs;
// the parser checks the rest.
#include <cstddef>
#include <string_view>

namespace korvane::json {

class ListCuts {
 public:
  // How the bytes are examined: one at a time, or (on processors with SSE2) in blocks of 64, where
  // only quotes, brackets, commas and colons outside strings are looked at one by one. Both find the
  // same places.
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

  // True when the root is an object, so far as the text has shown it.
  bool rootIsObject() const {
    return root_ == Root::Object;
  }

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

}  // namespace korvane::json
