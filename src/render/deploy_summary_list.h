#pragma once
// The deployment list, made while the summaries arrive: each summary becomes its row (or its id) at
// once, so that no summary has to be kept until the list is printed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"
#include "time/instant.h"
#include "ui/ui.h"

namespace korvane::render {

class DeploySummaryRows {
 public:
  enum class Form {
    Ids,    // the Id of every summary, one per line
    Table,  // a table with the translated headers "label", "id", "status", "start group",
            // "successor group", "phase", "time remaining", "routes" and one row per summary:
            // Label, Id in EntityNameColor, ColoredDeploySummaryStatus, AppendDeploySummaryGroupLabel and
            // SummarySizeIndicator of GroupA, the same of GroupB, PhaseLabel,
            // GetTimeRemainingMessage2, Routes joined with ","
  };

  // all: the table shows completed deployments too (only the exact status "COMPLETED" counts as
  // completed); the ids are always all there. The time remaining is taken at the first summary.
  DeploySummaryRows(Form form, bool all) : form_(form), all_(all) {}

  // The summary at slot (the position of its name in the answer; see SummaryStream), or none when
  // the name's value is null. A later call for the same slot replaces its row.
  void take(std::size_t slot, const model::DeploySummary* summary);

  // True when there is no row to print.
  bool empty() const;

  // The rows in slot order, in one write.
  void print(ui::UI& ui) const;

 private:
  static constexpr std::size_t kCells = 8;
  struct Row {
    std::size_t offset = 0;  // of the first cell in text_
    std::array<std::uint32_t, kCells> lengths{};
    std::array<std::uint32_t, kCells> widths{};  // visible widths, measured as the row is made
    bool shown = false;
  };

  Form form_;
  bool all_;
  std::optional<time::Instant> now_;
  std::vector<Row> rows_;
  std::string text_;  // the cells of every row, one after another
};

}  // namespace korvane::render
