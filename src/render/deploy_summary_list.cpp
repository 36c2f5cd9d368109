#include "render/deploy_summary_list.h"

#include "base/join.h"
#include "i18n/i18n.h"
#include "render/labels.h"
#include "render/time_remaining.h"

namespace korvane {
void PrintDeploySummaryIds(ui::UI& ui, const std::vector<model::DeploySummary>& summaries) {
  std::string lines;
  for (const auto& summary : summaries) {
    lines += ui::Printable(summary.Id);
    lines += '\n';
  }
  ui.SayLines(lines);
}

void PrintDeploySummaryTable(ui::UI& ui, const std::vector<const model::DeploySummary*>& summaries,
                             Instant now) {
  ui::Table table(ui, {i18n::T("label"), i18n::T("id"), i18n::T("status"), i18n::T("start group"),
                       i18n::T("successor group"), i18n::T("phase"), i18n::T("time remaining"),
                       i18n::T("routes")});
  for (const model::DeploySummary* summary : summaries) {
    std::string timeRemaining = GetTimeRemainingMessage2(*summary, now);
    std::string startGroup = DeploySummaryGroupLabel(summary->GroupA, *summary) + " " +
                             SummarySizeIndicator(summary->GroupA);
    std::string successorGroup = DeploySummaryGroupLabel(summary->GroupB, *summary) + " " +
                                 SummarySizeIndicator(summary->GroupB);
    table.Add({ui::Printable(summary->Label), ui::EntityNameColor(ui::Printable(summary->Id)),
               ColoredDeploySummaryStatus(*summary), std::move(startGroup), std::move(successorGroup),
               PhaseLabel(*summary), std::move(timeRemaining),
               ui::Printable(joinTexts(summary->Routes, ","))});
  }
  table.Print();
}

}  // namespace korvane
