/*
 * Builds the short texts for the deployment list and the detailed view. The functions for full
 * deployments and for summaries wrap the same private helpers, so a status, group or size reads
 * alike in both. PhaseStatusIndicator works out a phase's progress from its entry, the current
 * phase and the given time.
 */
#include "render/labels.h"

#include <cstdio>
#include <string_view>

#include "model/status.h"
#include "render/time_remaining.h"
#include "text/ascii.h"
#include "ui/color.h"
#include "ui/printable.h"

namespace korvane::render {
namespace {

// Lowering comes first, so "ABORTED" and "Aborted" both give "rolled back". The four words tested
// are known text by then; any other comes from the record and goes through Printable.
std::string coloredStatus(std::string_view status) {
  std::string word = text::asciiLower(status);
  if (word == "aborting") return "rolling back";
  if (word == "aborted") return "rolled back";
  if (word == "failed") return ui::CrashedColor(word);
  if (word == "paused") return ui::WarningColor(word);
  return ui::Printable(word);
}

void appendGroupLabel(std::string& out, std::string_view label, const model::Backend& backends) {
  ui::AppendEntityName(out, label);
  out += ' ';
  out += BackendTypeLabel(backends);
}

std::string groupLabel(std::string_view label, const model::Backend& backends) {
  std::string text;
  appendGroupLabel(text, label, backends);
  return text;
}

// The longest text, "(-2147483648)", has 13 characters, so with its terminator it fits in 16 bytes
// and the result of snprintf is the exact length.
std::string sizeIndicator(std::int32_t size) {
  char text[16];
  return std::string(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "(%d)", size)));
}

Duration seconds(std::int64_t count) {
  return std::chrono::seconds(count);
}

}  // namespace

std::string ColoredDeploymentStatus(const model::Deployment& deployment) {
  return coloredStatus(deployment.Status);
}

std::string DeploymentStatusText(const model::Deployment& deployment) {
  return ui::Printable(model::DeploymentStatus(deployment));
}

std::string DeploymentIdText(const model::Deployment& deployment) {
  return ui::Printable(deployment.Id);
}

std::string ColoredDeploySummaryStatus(const model::DeploySummary& summary) {
  return coloredStatus(summary.Status);
}

std::string BackendTypeLabel(const model::Backend& backend) {
  return ui::Printable(text::asciiLower(backend.Type));
}

std::string PhaseTypeLabel(model::Phase phase) {
  return text::asciiLower(phase.String());
}

std::string PhaseLabel(const model::DeploySummary& summary) {
  const std::string_view status = summary.Status;
  // Compared as received, without lowering: "paused" would give an empty label here although
  // coloredStatus accepts it.
  if (status == "IN_PROGRESS" || status == "PAUSED" || status == "ABORTING") {
    return PhaseTypeLabel(summary.CurrentPhase);
  }
  return "";
}

std::string DeploymentGroupLabel(const model::Group& group, const model::Deployment& deployment) {
  return groupLabel(group.Label, deployment.Backends);
}

void AppendDeploySummaryGroupLabel(std::string& out, const model::GroupSummary& group,
                                   const model::DeploySummary& summary) {
  appendGroupLabel(out, group.Label, summary.Backends);
}

std::string SizeIndicator(const model::Group& group) {
  return sizeIndicator(group.CurrentSize);
}

std::string SummarySizeIndicator(const model::GroupSummary& group) {
  return sizeIndicator(group.CurrentSize);
}

std::string PhaseStatusIndicator(model::Phase p, const model::Deployment& deployment, time::Instant now) {
  // The phase number is also the index into Phases, so it is checked before use: with four
  // entries, phase 4 has none.
  if (p.value < 0 || p.value >= static_cast<std::int64_t>(deployment.Phases.size())) {
    return "No phase " + p.String();
  }
  const model::PhaseInfo& phase = deployment.Phases[static_cast<size_t>(p.value)];
  const auto start = time::parseRfc3339(phase.StartTime);

  if (!phase.CompletionTime.empty()) {
    const auto completion = time::parseRfc3339(phase.CompletionTime);
    if (!start || !completion) return "unknown";
    return "completed in " + FormatTimeRemaining(time::sub(*completion, *start));
  }
  const std::string planned = FormatTimeRemaining(seconds(phase.DesiredDuration));
  // A phase still to come needs no start time. This test must stay ahead of the check of start, or
  // its plan would turn into "unknown".
  if (deployment.CurrentPhase.Before(p)) return planned;

  if (!start) return "unknown";
  const Duration elapsed = time::sub(now, *start);
  if (elapsed.count() <= 0) return "starting";
  // Also keeps a zero out of the division below.
  if (phase.DesiredDuration <= 0) return "unknown";
  // Elapsed seconds times 100 exceed 32 bits after about eight months; 64 bits (and the clamp of the
  // span itself) keep the figure meaningful, and a phase past its plan shows 99%.
  const std::int64_t hundredthsOfSeconds = elapsed.count() / 10'000'000;
  // Hundredths of a second divided by planned seconds are already percent: 90 s of 300 s is 9000 /
  // 300 = 30, shown as "30% of 5m".
  std::int64_t percent = hundredthsOfSeconds / phase.DesiredDuration;
  if (percent >= 100) percent = 99;
  return std::to_string(percent) + "% of " + planned;
}

}  // namespace korvane::render
