#pragma once
// Compact durations for people (45s, 15m, 1.5h, 36h) and the time left in a deployment's current
// phase. Pure functions of their arguments; the clock is a parameter so callers and tests can fix it.
#include <string>

#include "errors/error.h"
#include "model/records.h"
#include "time/duration.h"
#include "time/instant.h"

namespace korvane::render {

// On the absolute value m of d in minutes: 1440 or more "%.0fh" (hours), 60 or more "%.1fh", 1 or
// more "%.0fm", else "%.0fs". The printed value keeps d's sign and rounds like printf (an exact half
// to the even neighbour): 45s, 59.6s -> "60s", 90s -> "2m", 59m40s -> "60m", 1h -> "1.0h",
// 90m -> "1.5h", 36h -> "36h", -90s -> "-2m", 0 -> "0s".
std::string FormatTimeRemaining(Duration d);

// The first entry of summary.Phases whose Id is the current phase; otherwise an empty entry and an
// error.
Result<model::PhaseSummary> GetCurrentPhaseSummary(const model::DeploySummary& summary);

// Planned end of the current phase (its start plus DesiredDuration seconds) minus now; negative once
// the planned end has passed. Errors when the phase has no entry or its start time is not RFC 3339.
Result<Duration> GetTimeRemaining(const model::DeploySummary& summary,
                                  time::Instant now = time::Instant::now());

// The "time remaining" cell of the deployment list, testing in this order: phase Initial -> "";
// status COMPLETED, ABORTED, ABORTING or FAILED (exact) -> ""; a current phase with no entry at that
// position of Phases (negative, or past the end) -> "error"; that entry has a completion time ->
// "complete" in SuccessColor; no remaining time (see GetTimeRemaining) -> "error"; remaining below
// -3600 s -> "long past" in WarningColor; below -60 s -> "overdue"; below 0 -> "finishing"; else
// FormatTimeRemaining of it. Exactly -3600 s is "overdue", exactly -60 s "finishing", 0 "0s".
std::string GetTimeRemainingMessage2(const model::DeploySummary& summary,
                                     time::Instant now = time::Instant::now());

}  // namespace korvane::render
