/*
 * Turns durations into compact texts and works out how much of a deployment's current phase is
 * left. GetTimeRemainingMessage2 first settles the cases that need no clock, then calls
 * GetTimeRemaining, which finds the phase through GetCurrentPhaseSummary. Errors from those two
 * end up as the single word "error" in the cell.
 */
#include "render/time_remaining.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "ui/color.h"

namespace korvane::render {
namespace {

// A duration in a unit as a floating-point number: whole units plus the fraction, computed apart so
// large durations keep their precision.
double inUnits(Duration d, std::int64_t unitNanos) {
  // Both parts truncate towards zero and share the sign of d, so they add up: -90 s in minutes is
  // -1 plus -0.5.
  const std::int64_t whole = d.count() / unitNanos;
  const std::int64_t rest = d.count() % unitNanos;
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(unitNanos);
}

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;

std::string printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool isFinished(std::string_view status) {
  // ABORTING counts as finished here, so the list shows no time for it although PhaseLabel still
  // names its phase.
  return status == "COMPLETED" || status == "ABORTED" || status == "ABORTING" || status == "FAILED";
}

}  // namespace

std::string FormatTimeRemaining(Duration d) {
  // The unit is chosen before rounding: 1439 minutes, about 23.98 hours, print as "24.0h", but
  // 1440 as "24h".
  const double minutes = std::fabs(inUnits(d, kMinute));
  if (minutes >= 1440) return printed("%.0fh", inUnits(d, kHour));
  if (minutes >= 60) return printed("%.1fh", inUnits(d, kHour));
  if (minutes >= 1) return printed("%.0fm", inUnits(d, kMinute));
  return printed("%.0fs", inUnits(d, kSecond));
}

Result<model::PhaseSummary> GetCurrentPhaseSummary(const model::DeploySummary& summary) {
  for (const auto& phase : summary.Phases) {
    // Matched by Id, not by position; with duplicates the first one wins.
    if (phase.Id == summary.CurrentPhase) return {phase, std::nullopt};
  }
  return {{}, Error("current phase " + summary.CurrentPhase.String() + " not found")};
}

Result<Duration> GetTimeRemaining(const model::DeploySummary& summary, time::Instant now) {
  auto current = GetCurrentPhaseSummary(summary);
  if (current.err) return {{}, current.err};
  const auto start = time::parseRfc3339(current.value.StartTime);
  if (!start) {
    return {{},
            Error("start time of phase " + summary.CurrentPhase.String() +
                  " is not a time: " + current.value.StartTime)};
  }
  // A phase started at 12:00:00 with 600 s planned has 6 minutes left at 12:04:00 and minus 30 s
  // at 12:10:30.
  const time::Instant plannedEnd = time::addSeconds(*start, current.value.DesiredDuration);
  return {time::sub(plannedEnd, now), std::nullopt};
}

std::string GetTimeRemainingMessage2(const model::DeploySummary& summary, time::Instant now) {
  if (summary.CurrentPhase == model::PhaseInitial) return "";
  if (isFinished(summary.Status)) return "";
  // The completion test reads the entry by position; a phase number with no such position must not
  // be used as an index.
  const std::int64_t position = summary.CurrentPhase.value;
  if (position < 0 || position >= static_cast<std::int64_t>(summary.Phases.size())) return "error";
  if (!summary.Phases[static_cast<size_t>(position)].CompletionTime.empty()) {
    return ui::SuccessColor("complete");
  }
  const auto remaining = GetTimeRemaining(summary, now);
  if (remaining.err) return "error";
  const double seconds = inUnits(remaining.value, kSecond);
  // The most overdue case is tested first, so one bound per test is enough. Fractions count: -0.4
  // s is "finishing", where the formatter would print "-0s".
  if (seconds < -3600) return ui::WarningColor("long past");
  if (seconds < -60) return "overdue";
  if (seconds < 0) return "finishing";
  return FormatTimeRemaining(remaining.value);
}

}  // namespace korvane::render
