#include "model/summary_stream.h"

#include <algorithm>
#include <utility>

#include "model/records_json.h"

namespace korvane::model {
namespace {

// Stands in for the members before a cut, so that the comma after it is read in its place.
constexpr std::string_view kStandIn = "{\"\":0";
static_assert(kStandIn.size() == ListPart::kRoom);

}  // namespace

ListSplitter::ListSplitter(Emit emit, std::size_t batchBytes)
    : emit_(std::move(emit)), batchBytes_(batchBytes) {}

// An empty buffer with its room, large enough for a part to grow in without moving.
std::string ListSplitter::fresh() const {
  std::string buffer;
  buffer.reserve(ListPart::kRoom + batchBytes_ + batchBytes_ / 2 + simdjson::SIMDJSON_PADDING);
  buffer.assign(ListPart::kRoom, ' ');
  return buffer;
}

void ListSplitter::feed(std::string_view bytes) {
  if (pending_.empty()) {
    pending_ = fresh();  // made with the first bytes: a splitter that is never fed takes no room
  }
  pending_.append(bytes);
  const std::string_view text = std::string_view(pending_).substr(ListPart::kRoom);
  if (const std::size_t cut = cuts_.scan(text, scanned_); cut != 0) {
    cut_ = cut;
  }
  scanned_ = text.size();
  if (cut_ != 0 && text.size() >= batchBytes_) {
    // The bytes from the comma on start the next part; the part keeps them as its padding.
    std::string next = fresh();
    next.append(text.substr(cut_));
    ListPart part{std::exchange(pending_, std::move(next)), cut_, continued_, false};
    scanned_ -= cut_;
    cut_ = 0;
    continued_ = true;
    emit_(std::move(part));
  }
}

void ListSplitter::finish() {
  if (pending_.empty()) {
    pending_ = fresh();
  }
  const std::size_t length = pending_.size() - ListPart::kRoom;
  emit_(ListPart{std::exchange(pending_, std::string()), length, continued_, true});
}

SummaryStream::SummaryStream(Visit visit, std::size_t batchBytes, Reading reading)
    : visit_(std::move(visit)),
      read_(reading == Reading::IdOnly  ? readDeploySummaryId
            : reading == Reading::Shown ? readDeploySummaryShown
                                        : readDeploySummary),
      splitter_([this](ListPart&& part) { read(part); }, batchBytes) {}

void SummaryStream::feed(std::string_view bytes) {
  if (fault_) {
    return;  // the verdict is made: the rest is neither kept nor read
  }
  splitter_.feed(bytes);
}

MaybeError SummaryStream::finish() {
  if (!lastRead_) {
    splitter_.finish();
  }
  if (fault_) {
    return fault_;
  }
  return rangeFault_;
}

void SummaryStream::read(ListPart& part) {
  lastRead_ = part.last;
  if (fault_) {
    std::string().swap(part.buffer);
    return;
  }
  // The part is made in place: the stand-in goes into the room before the text, and a closing
  // brace over the comma of the cut.
  std::string& buffer = part.buffer;
  const std::size_t begin = part.continued ? 0 : ListPart::kRoom;
  std::size_t end = ListPart::kRoom + part.length;
  if (!part.last) {
    buffer[end++] = '}';
  }
  buffer.reserve(end + simdjson::SIMDJSON_PADDING);
  char* room = buffer.data();
  if (part.continued) {
    std::copy(kStandIn.begin(), kStandIn.end(), room);
  }
  const std::string_view text(room + begin, end - begin);
  auto bad = document_.parse(text, buffer.capacity() - begin, json::Numbers::AsFloats);
  if (bad) {
    if (!document_.refusedForRange()) {
      fault_ = std::move(bad);
    } else if (!rangeFault_) {
      rangeFault_ = std::move(bad);  // the first such number counts; the rest is only checked
    }
    return;
  }
  if (!rangeFault_) {
    readMembers(part.continued);
  }
}

void SummaryStream::readMembers(bool continued) {
  const json::Value root = document_.root();
  switch (root.type()) {
    case simdjson::dom::element_type::OBJECT:
      break;
    case simdjson::dom::element_type::NULL_VALUE:
      return;
    default:
      fault_ = Error("json: cannot unmarshal " + std::string(json::Reader::kindName(root.type())) +
                     " into Go value of type map[string]interface {}");
      return;
  }
  json::Reader reader(document_);
  bool standIn = continued;
  const simdjson::dom::object members = root.get_object().value_unsafe();
  for (const auto member : members) {
    if (standIn) {
      standIn = false;
      continue;
    }
    auto slot = slots_.find(member.key);
    if (slot == slots_.end()) {
      slot = slots_.emplace(std::string(member.key), slots_.size()).first;
    }
    if (member.value.is_null()) {
      visit_(slot->second, nullptr);
      continue;
    }
    // Each member decodes on its own: its type errors leave it partly filled and are dropped.
    scratch_ = DeploySummary{};
    reader.restart();
    read_(reader, member.value, scratch_);
    if (reader.memberRepeated()) {
      scratch_ = DeploySummary{};
      reader.restart();
      reader.sortKeys();
      read_(reader, member.value, scratch_);
    }
    visit_(slot->second, &scratch_);
  }
}

void SummaryList::take(std::size_t slot, DeploySummary* summary) {
  if (slot == summaries_.size()) {
    summaries_.emplace_back();
    present_.push_back(false);
  }
  summaries_[slot] = summary != nullptr ? std::move(*summary) : DeploySummary{};
  present_[slot] = summary != nullptr;
}

std::vector<DeploySummary> SummaryList::release() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < summaries_.size(); ++i) {
    if (present_[i]) {
      if (kept != i) {
        summaries_[kept] = std::move(summaries_[i]);
      }
      ++kept;
    }
  }
  summaries_.resize(kept);
  present_.clear();
  return std::move(summaries_);
}

}  // namespace korvane::model
