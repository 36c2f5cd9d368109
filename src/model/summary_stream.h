#pragma once
// The summaries of the list answer, read part by part (json/list_splitter.h cuts the parts). The
// answer is a JSON object whose member values are summaries; its values pass through a map of values
// of any kind, as the service's other clients read them: numbers are floats first (a number beyond
// their range fails the body; 1.0 fills an integer member), and where two keys of an object fill one
// member, the later in byte order wins. A value that is not a summary's shape gives an empty or
// partly filled summary (its error is ignored). The body fails only when it is not a JSON object (or
// is malformed); null is an empty list.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "errors/error.h"
#include "json/document.h"
#include "json/list_splitter.h"
#include "json/reader.h"
#include "model/records.h"

namespace korvane::model {

class SummaryStream {
 public:
  // Called for each member in order. slot is the position at which the member's name first
  // appeared, counting from 0 (names whose value is null count too); summary is the member's value
  // decoded, which the callee may move from, or null when the value is null. A later member of the
  // same name takes its slot over.
  using Visit = std::function<void(std::size_t slot, DeploySummary* summary)>;

  // What is read of each summary: all of it, what the deployment list shows, or its Id alone (see
  // readDeploySummaryShown and readDeploySummaryId: the other members stay empty).
  enum class Reading { Whole, Shown, IdOnly };

  explicit SummaryStream(Visit visit, Reading reading = Reading::Whole);

  // The next part; parts come in order, up to the last one. Its buffer is changed while it is read.
  void read(json::ListPart& part);

  // The verdict on the whole body once its last part is read. Once a fault is found no more
  // summaries are visited; the caller drops those it was given.
  MaybeError finish();

 private:
  void readMembers(bool continued);

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  Visit visit_;
  void (*read_)(json::Reader&, json::Value, DeploySummary&);  // the reading asked for

  MaybeError fault_;       // the body is malformed (or no object): nothing after it counts
  MaybeError rangeFault_;  // a number beyond a float's range; stands unless a fault follows
  json::Document document_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> slots_;
  DeploySummary scratch_;
};

}  // namespace korvane::model
