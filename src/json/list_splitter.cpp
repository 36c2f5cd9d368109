#include "json/list_splitter.h"

#include <simdjson.h>

#include <algorithm>
#include <utility>

#include "json/exact.h"

namespace korvane::json {
namespace {

// Stands in for the members before a cut, so that the comma after it is read in its place.
constexpr std::string_view kStandIn = "{\"\":0";
static_assert(kStandIn.size() == ListPart::kRoom);

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string_view ListPart::document() {
  const std::size_t begin = continued ? 0 : kRoom;
  std::size_t end = kRoom + length;
  if (!last) buffer[end++] = '}';
  if (continued) std::copy(kStandIn.begin(), kStandIn.end(), buffer.begin());
  buffer.reserve(end + simdjson::SIMDJSON_PADDING);
  return std::string_view(buffer).substr(begin, end - begin);
}

ListSplitter::ListSplitter(Emit emit, std::size_t partBytes, std::size_t memberLimit)
    : emit_(std::move(emit)), partBytes_(partBytes), memberLimit_(memberLimit) {}

// An empty buffer with its room, large enough for a part to grow in without moving.
std::string ListSplitter::fresh() const {
  std::string buffer;
  buffer.reserve(ListPart::kRoom + partBytes_ + partBytes_ / 2 + simdjson::SIMDJSON_PADDING);
  buffer.assign(ListPart::kRoom, ' ');
  return buffer;
}

void ListSplitter::emitPart(std::size_t length, bool last) {
  ListPart part;
  if (last) {
    part.buffer = std::exchange(pending_, std::string());
    ended_ = true;
  } else {
    // The bytes from the comma on start the next part; the part keeps them as its padding.
    std::string next = fresh();
    next.append(std::string_view(pending_).substr(ListPart::kRoom + length));
    part.buffer = std::exchange(pending_, std::move(next));
    scanned_ -= length;
    cut_ = 0;
    thinned_ = 0;
    inString_ = escaped_ = afterSpace_ = false;  // a cut is a comma outside strings
  }
  part.length = length;
  part.continued = std::exchange(continued_, true);
  part.last = last;
  emit_(std::move(part));
}

// Keeps only the first byte of each run of white space outside strings in the text not thinned yet.
// Strings are told apart as the cutter tells them: a quote opens or closes one unless an odd run of
// backslashes stands before it.
void ListSplitter::dropExtraSpace() {
  char* text = pending_.data() + ListPart::kRoom;
  const std::size_t size = pending_.size() - ListPart::kRoom;
  std::size_t kept = thinned_;
  for (std::size_t at = thinned_; at < size; ++at) {
    const char c = text[at];
    if (!inString_ && isSpace(c)) {
      if (afterSpace_) continue;
      afterSpace_ = true;
    } else {
      afterSpace_ = false;
      if (c == '"' && !escaped_) inString_ = !inString_;
      escaped_ = c == '\\' && !escaped_;
    }
    text[kept++] = c;
  }
  pending_.resize(ListPart::kRoom + kept);
  thinned_ = kept;
  scanned_ = kept;
}

// A member past the limit: the body is refused, unless the text already holds a fault, which the
// reading of a last part then finds.
bool ListSplitter::overflow() {
  ListPart part{std::exchange(pending_, std::string()), scanned_, continued_, true};
  ended_ = true;
  if (!faultBeforeEnd(part.document())) {
    refused_ = true;
    return false;
  }
  emit_(std::move(part));
  return true;
}

bool ListSplitter::feed(std::string_view bytes) {
  if (ended_) return !refused_;  // after a last part the rest is passed over
  if (pending_.empty()) {
    pending_ = fresh();  // made with the first bytes: a splitter that is never fed takes no room
  }
  pending_.append(bytes);
  const std::string_view text = std::string_view(pending_).substr(ListPart::kRoom);
  if (const std::size_t cut = cuts_.scan(text, scanned_); cut != 0) {
    cut_ = cut;
  }
  scanned_ = text.size();
  if (cut_ != 0) {
    if (text.size() >= partBytes_) emitPart(cut_, false);
    return true;
  }
  if (scanned_ - thinned_ >= partBytes_) dropExtraSpace();
  return scanned_ <= memberLimit_ || overflow();
}

void ListSplitter::finish() {
  if (ended_) return;
  if (pending_.empty()) pending_ = fresh();
  emitPart(pending_.size() - ListPart::kRoom, true);
}

}  // namespace korvane::json
