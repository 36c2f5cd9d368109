#pragma once
// The deployment list: one table row per summary, or the ids alone.
#include <vector>

#include "model/records.h"
#include "render/instant.h"
#include "ui/terminal.h"

namespace korvane {

// The Id of every summary, one per line, in the order given, in one write.
void PrintDeploySummaryIds(ui::UI& ui, const std::vector<model::DeploySummary>& summaries);

// A table with the translated headers "label", "id", "status", "start group", "successor group",
// "phase", "time remaining", "routes" and one row per summary, in the order given: Label, Id in
// EntityNameColor, ColoredDeploySummaryStatus, DeploySummaryGroupLabel and SummarySizeIndicator of
// GroupA, the same of GroupB, PhaseLabel, GetTimeRemainingMessage2 at now, Routes joined with ",".
void PrintDeploySummaryTable(ui::UI& ui, const std::vector<const model::DeploySummary*>& summaries,
                             Instant now = Instant::now());

}  // namespace korvane
