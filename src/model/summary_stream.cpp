/*
 * Turns the parts of a JSON object into visits to its members, numbering slots across parts. read
 * parses a part and hands it to readMembers, which decodes one value after another into a shared
 * scratch summary. Faults persist between calls: a syntax or shape fault stops all parsing, while
 * a range fault stops only the visits, and finish reports the former first.
 */
#include "model/summary_stream.h"

#include <utility>

#include "model/records_json.h"

namespace korvane::model {

SummaryStream::SummaryStream(Visit visit, Reading reading)
    : visit_(std::move(visit)),
      read_(reading == Reading::IdOnly  ? readDeploySummaryId
            : reading == Reading::Shown ? readDeploySummaryShown
                                        : readDeploySummary) {}

MaybeError SummaryStream::finish() {
  if (fault_) {
    return fault_;
  }
  return rangeFault_;
}

void SummaryStream::read(json::ListPart& part) {
  if (fault_) {
    // The swap releases the unread part's memory, which clear() would normally keep as capacity.
    std::string().swap(part.buffer);
    return;
  }
  const std::string_view text = part.document();
  // Room runs from the text's start to the buffer's capacity: text at offset 10 of 100 leaves 90.
  const std::size_t room =
      part.buffer.capacity() - static_cast<std::size_t>(text.data() - part.buffer.data());
  auto bad = document_.parse(text, room, json::Numbers::AsFloats);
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
    // The first member of a continued part is passed over without taking a slot.
    if (standIn) {
      standIn = false;
      continue;
    }
    auto slot = slots_.find(member.key);
    // Keys a, b, a get slots 0, 1, 0.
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

}  // namespace korvane::model
