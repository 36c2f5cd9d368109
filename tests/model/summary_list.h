#pragma once
// Test support: the list answer read the way the plug-in reads it (ListAnswerReader), its summaries
// gathered into a list.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "model/list_answer_reader.h"

namespace korvane::testing {

// The visited summaries as a list: one per distinct name, in the order the names first appeared,
// leaving out names whose last value is null.
class SummaryList {
 public:
  void take(std::size_t slot, model::DeploySummary* summary) {
    if (slot == summaries_.size()) {
      summaries_.emplace_back();
      present_.push_back(false);
    }
    summaries_[slot] = summary != nullptr ? std::move(*summary) : model::DeploySummary{};
    present_[slot] = summary != nullptr;
  }

  std::vector<model::DeploySummary> release() {
    std::vector<model::DeploySummary> kept;
    for (std::size_t i = 0; i < summaries_.size(); ++i) {
      if (present_[i]) kept.push_back(std::move(summaries_[i]));
    }
    summaries_.clear();
    present_.clear();
    return kept;
  }

 private:
  std::vector<model::DeploySummary> summaries_;
  std::vector<bool> present_;
};

struct ListReading {
  model::SummaryStream::Reading reading = model::SummaryStream::Reading::Whole;
  std::size_t partBytes = model::ListAnswerReader::kPartBytes;
  std::size_t feedBytes = 16 << 10;  // how many bytes arrive at a time
  std::size_t memberLimit = 1 << 20;
};

// The summaries of body read as it arrives, or the error the reading ends with.
inline Result<std::vector<model::DeploySummary>> readList(std::string_view body,
                                                          const ListReading& how = {}) {
  SummaryList list;
  Result<std::vector<model::DeploySummary>> result;
  model::ListAnswerReader answer(
      [&](std::size_t slot, model::DeploySummary* summary) { list.take(slot, summary); }, how.reading,
      how.memberLimit, how.partBytes);
  for (std::size_t at = 0; at < body.size() && !result.err; at += how.feedBytes) {
    result.err = answer.feed(body.substr(at, how.feedBytes));
  }
  if (!result.err) result.err = answer.finish();
  if (!result.err) result.value = list.release();
  return result;
}

}  // namespace korvane::testing
