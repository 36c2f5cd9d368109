#pragma once
// Short texts for fields of deployment records: status words, phase and back-end names, group labels
// and sizes, the progress of one phase. Pure functions; nothing is printed. Every text taken from a
// record passes through ui::Printable, so callers print the results as they are.
#include <string>

#include "model/phase.h"
#include "model/records.h"
#include "time/instant.h"

namespace korvane::render {

// The status in lower case, "aborting" shown as "rolling back" and "aborted" as "rolled back";
// "failed" in CrashedColor, "paused" in WarningColor, any other word uncoloured.
std::string ColoredDeploymentStatus(const model::Deployment& deployment);
std::string ColoredDeploySummaryStatus(const model::DeploySummary& summary);

// The deployment's status in user form (model::DeploymentStatus), uncoloured.
std::string DeploymentStatusText(const model::Deployment& deployment);

// The deployment's Id.
std::string DeploymentIdText(const model::Deployment& deployment);

// The back-end's Type in lower case.
std::string BackendTypeLabel(const model::Backend& backend);

// The phase's name in lower case ("initial" ... "final"); a number outside 0 to 4 as its number.
std::string PhaseTypeLabel(model::Phase phase);

// The current phase's PhaseTypeLabel while Status is exactly "IN_PROGRESS", "PAUSED" or "ABORTING";
// otherwise "".
std::string PhaseLabel(const model::DeploySummary& summary);

// The group's label in EntityNameColor, a blank and BackendTypeLabel of the deployment's Backends.
std::string DeploymentGroupLabel(const model::Group& group, const model::Deployment& deployment);
// The same for a summary in the deployment list, appended to out (its row's text).
void AppendDeploySummaryGroupLabel(std::string& out, const model::GroupSummary& group,
                                   const model::DeploySummary& summary);

// The group's CurrentSize in parentheses: "(3)".
std::string SizeIndicator(const model::Group& group);
std::string SummarySizeIndicator(const model::GroupSummary& group);

// Progress of phase p of the deployment, testing in this order:
//   no entry p in Phases (p negative or past the end)  -> "No phase <name>" ("No phase Final";
//                                                          a number outside 0 to 4 as its number)
//   entry p has a completion time                      -> "completed in <FormatTimeRemaining of
//                                                          completion - start>"
//   the current phase is before p                      -> FormatTimeRemaining of DesiredDuration s
//   otherwise, elapsed = now - start:  elapsed <= 0    -> "starting"
//                                      DesiredDuration <= 0 -> "unknown"
//                                      else "<percent>% of <FormatTimeRemaining of DesiredDuration>",
//                                      percent = elapsed s * 100 / DesiredDuration, truncated, at
//                                      most 99 (computed in 64 bits, so long overruns show 99%).
// A start or completion time that the branch taken needs and that is missing or not RFC 3339 gives
// "unknown".
std::string PhaseStatusIndicator(model::Phase p, const model::Deployment& deployment,
                                 time::Instant now = time::Instant::now());

}  // namespace korvane::render
