/*
 * Turns summaries into finished cell text as they arrive and prints the rows later. take appends a
 * row's cells to one shared string and records their offset, byte lengths and visible widths;
 * print walks the rows in slot order and cuts the cells out again by those numbers. Offsets are
 * kept rather than views because the string may move as it grows.
 */
#include "render/deploy_summary_list.h"

#include <initializer_list>
#include <string_view>

#include "i18n/i18n.h"
#include "render/labels.h"
#include "render/time_remaining.h"
#include "text/join.h"
#include "ui/color.h"
#include "ui/printable.h"
#include "ui/table.h"

namespace korvane::render {

void DeploySummaryRows::take(std::size_t slot, const model::DeploySummary* summary) {
  // Slots may come out of order: if slot 2 comes first, rows 0 and 1 are made with shown false and
  // stay hidden until their own call.
  if (slot >= rows_.size()) {
    rows_.resize(slot + 1);
  }
  Row& row = rows_[slot];
  row.shown = summary != nullptr && (form_ == Form::Ids || all_ || summary->Status != "COMPLETED");
  if (!row.shown) {
    return;
  }
  // A replaced row's old cells stay behind in text_: names repeat rarely.
  row.offset = text_.size();
  // Counts the add calls. Their order below must match the headers in print, and there may be no
  // more than kCells of them.
  std::size_t cell = 0;
  // A cell made of pieces, appended one after the other.
  const auto add = [&](std::initializer_list<std::string_view> pieces) {
    std::size_t length = 0;
    for (const std::string_view piece : pieces) {
      text_ += piece;
      length += piece.size();
    }
    row.lengths[cell] = static_cast<std::uint32_t>(length);
    if (form_ == Form::Table) {
      row.widths[cell] =
          static_cast<std::uint32_t>(ui::visibleWidth(std::string_view(text_).substr(text_.size() - length)));
    }
    ++cell;
  };
  if (form_ == Form::Ids) {
    add({ui::Printable(summary->Id)});
    return;
  }
  // One clock reading serves the whole list, so the times in different rows can be compared.
  if (!now_) {
    now_ = time::Instant::now();
  }
  add({ui::Printable(summary->Label)});
  add({ui::EntityNameColor(ui::Printable(summary->Id))});
  add({ColoredDeploySummaryStatus(*summary)});
  add({DeploySummaryGroupLabel(summary->GroupA, *summary), " ", SummarySizeIndicator(summary->GroupA)});
  add({DeploySummaryGroupLabel(summary->GroupB, *summary), " ", SummarySizeIndicator(summary->GroupB)});
  add({PhaseLabel(*summary)});
  add({GetTimeRemainingMessage2(*summary, *now_)});
  add({ui::Printable(text::joinTexts(summary->Routes, ","))});
}

bool DeploySummaryRows::empty() const {
  for (const Row& row : rows_) {
    if (row.shown) return false;
  }
  return true;
}

void DeploySummaryRows::print(ui::UI& ui) const {
  if (form_ == Form::Ids) {
    std::string lines;
    for (const Row& row : rows_) {
      if (!row.shown) continue;
      lines.append(text_, row.offset, row.lengths[0]);
      lines += '\n';
    }
    ui.SayLines(lines);
    return;
  }
  ui::Table table(
      ui, {i18n::T("label"), i18n::T("id"), i18n::T("status"), i18n::T("start group"),
           i18n::T("successor group"), i18n::T("phase"), i18n::T("time remaining"), i18n::T("routes")});
  std::array<std::string_view, kCells> cells;
  table.Reserve(rows_.size());
  for (const Row& row : rows_) {
    if (!row.shown) continue;
    std::size_t at = row.offset;
    for (std::size_t i = 0; i < kCells; ++i) {
      // Cells lie end to end: with offset 10 and lengths 3 and 5 they start at 10 and 13. The
      // views hold because text_ does not change before Print.
      cells[i] = std::string_view(text_).substr(at, row.lengths[i]);
      at += row.lengths[i];
    }
    table.AddBorrowed(cells, row.widths);
  }
  table.Print();
}

}  // namespace korvane::render
