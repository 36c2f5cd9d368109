#pragma once
// A JSON object that arrives as a stream (the list answer), cut into parts between its members so
// that each part can be parsed on its own, on another thread, while the rest arrives. Each part is
// made a document of its own:
// - the first part is the body's start up to a cut, closed with "}";
// - a later one starts with a stand-in member, {"":0 , then the comma of its cut and what follows.
// Cut only where ListCuts allows (list_cuts.h), every byte is read in the same context as in the whole
// body, so the first fault, and the text that words it, are the same. A body whose root is no object
// has no place to cut and is one part.
// Of a run of white space outside strings only the first byte is kept (the only one a fault can
// name), so that white space, however much of it comes, does not make a part grow.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "json/list_cuts.h"

namespace korvane::json {

// A part of a list answer: room for the stand-in, then the text, which starts at the body's start or
// at the comma of a cut. Bytes after the text (the comma of the next cut and what follows it) are
// left in the buffer and serve as the parser's padding.
struct ListPart {
  static constexpr std::size_t kRoom = 5;  // the length of the stand-in, {"":0

  std::string buffer;
  std::size_t length = 0;  // of the text
  bool continued = false;  // the text starts at the comma of a cut
  bool last = false;       // the text runs to the end of the body (or of what is read of it)

  // Makes the part a document in place: the stand-in goes into the room before a continued text and,
  // unless the part is the last, a closing brace over the comma after it. Returns the document; the
  // buffer's capacity behind it is room for the parser's padding.
  std::string_view document();
};

class ListSplitter {
 public:
  using Emit = std::function<void(ListPart&& part)>;

  // A part ends at the last place to cut once partBytes have come since the last part. A member (its
  // name and its value) longer than memberLimit once its white space is gone cannot be read in parts.
  ListSplitter(Emit emit, std::size_t partBytes, std::size_t memberLimit);

  // The next bytes of the body, split anywhere. False when a member goes on past memberLimit: the
  // parts before it went out, and no more are made. A member found malformed by then goes out as the
  // last part instead, where its fault is found as in the whole body, and the rest is passed over.
  bool feed(std::string_view bytes);
  // The end of the body: the rest goes out as the last part, unless the last part went out already.
  void finish();

 private:
  std::string fresh() const;
  void emitPart(std::size_t length, bool last);
  void dropExtraSpace();
  bool overflow();

  Emit emit_;
  std::size_t partBytes_;
  std::size_t memberLimit_;
  std::string pending_;      // room, then the bytes since the body's start or the last cut;
                             // empty before the first bytes
  std::size_t scanned_ = 0;  // how much of the text the cutter has seen
  std::size_t cut_ = 0;      // the last place to cut in the text; 0 when there is none yet
  bool continued_ = false;   // pending_ starts at the comma of a cut
  bool ended_ = false;       // the last part went out, or the body was refused
  bool refused_ = false;
  ListCuts cuts_;

  // How far the text's white space has been thinned out, and the state there.
  std::size_t thinned_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool afterSpace_ = false;
};

}  // namespace korvane::json
