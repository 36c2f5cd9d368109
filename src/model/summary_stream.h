#pragma once
// The list answer read while it arrives, so that neither the whole body nor every summary has to be
// held at once. The answer is a JSON object whose member values are summaries (records_json.h says
// how each one decodes). The bytes are split at commas between its members into batches of about
// batchBytes; each batch is made a document of its own and parsed by json::Document, which decides
// validity exactly as for the whole body:
// - the first batch is the body's start up to the cut, closed with "}";
// - a later one starts with a stand-in member, {"":0 , then the comma and what follows it.
// Cut only after a member whose value is complete (see list_cuts.h), every byte is read in the same
// context as in the whole body, so the first fault, and the text that words it, are the same; a
// body whose root is no object is read as one batch.
// Cutting (ListSplitter) and reading (SummaryStream::read) may run on different threads: the parts
// carry their bytes with them.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/error.h"
#include "json/document.h"
#include "json/reader.h"
#include "model/list_cuts.h"
#include "model/records.h"

namespace korvane::model {

// A part of the list answer, made a document of its own when it is read: room for the stand-in,
// then the text, which starts at the body's start or at a separating comma. Bytes after the text
// (the comma of the cut and what follows it) are left in the buffer and serve as padding.
struct ListPart {
  static constexpr std::size_t kRoom = 5;  // the length of the stand-in, {"":0

  std::string buffer;
  std::size_t length = 0;  // of the text
  bool continued = false;  // the text starts at a separating comma
  bool last = false;       // the text runs to the end of the body
};

// Cuts the list answer into parts while it arrives (see list_cuts.h): a part ends at the last
// place to cut once batchBytes have come since the last one; the rest of the body is the last part.
class ListSplitter {
 public:
  using Emit = std::function<void(ListPart&& part)>;

  explicit ListSplitter(Emit emit, std::size_t batchBytes);

  // The next bytes of the body, split anywhere.
  void feed(std::string_view bytes);
  // The end of the body: the rest goes out as the last part.
  void finish();

 private:
  std::string fresh() const;

  Emit emit_;
  std::size_t batchBytes_;
  std::string pending_;      // room, then the bytes since the body's start or the last cut;
                             // empty before the first bytes
  std::size_t scanned_ = 0;  // how much of the text the scanner has seen
  std::size_t cut_ = 0;      // the last separating comma in the text; 0 when there is none yet
  bool continued_ = false;   // pending_ starts at a separating comma
  ListCuts cuts_;
};

class SummaryStream {
 public:
  // Called for each member in order. slot is the position at which the member's name first
  // appeared, counting from 0 (names whose value is null count too); summary is the member's value
  // decoded, which the callee may move from, or null when the value is null. A later member of the
  // same name takes its slot over.
  using Visit = std::function<void(std::size_t slot, DeploySummary* summary)>;

  static constexpr std::size_t kBatchBytes = std::size_t{128} << 10;

  // What is read of each summary: all of it, what the deployment list shows, or its Id alone (see
  // readDeploySummaryShown and readDeploySummaryId: the other members stay empty).
  enum class Reading { Whole, Shown, IdOnly };

  explicit SummaryStream(Visit visit, std::size_t batchBytes = kBatchBytes, Reading reading = Reading::Whole);

  // The next bytes of the body, split anywhere: cut here and read at once.
  void feed(std::string_view bytes);

  // A part cut by a splitter elsewhere (feed is then not used); parts come in order, up to the
  // last one. Its buffer is changed while it is read.
  void read(ListPart& part);

  // The end of the body: reads what is left and returns the verdict on the whole body, as
  // decodeDeploySummaries words it. Once a fault is found no more summaries are visited; the
  // caller drops those it was given.
  MaybeError finish();

 private:
  void readMembers(bool continued);

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  Visit visit_;
  void (*read_)(json::Reader&, json::Value, DeploySummary&);  // the reading asked for
  ListSplitter splitter_;                                     // for the bytes given to feed
  bool lastRead_ = false;

  MaybeError fault_;       // the body is malformed (or no object): nothing after it counts
  MaybeError rangeFault_;  // a number beyond a float's range; stands unless a fault follows
  json::Document document_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> slots_;
  DeploySummary scratch_;
};

// The visited summaries gathered into a list: one per distinct name, in the order the names first
// appeared, leaving out names whose last value is null.
class SummaryList {
 public:
  void take(std::size_t slot, DeploySummary* summary);
  std::vector<DeploySummary> release();

 private:
  std::vector<DeploySummary> summaries_;
  std::vector<bool> present_;
};

}  // namespace korvane::model
