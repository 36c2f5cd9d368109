#include "commands/commands.h"
#include "commands/option_sets.h"
#include "i18n/i18n.h"
#include "options/parse_flagset.h"
#include "render/deploy_summary_list.h"
#include "render/deployment_view.h"
#include "service/lookup.h"

namespace korvane::commands {

MaybeError list(MultiCmd& cmd) {
  options::FlagSet flagSet("list");
  declareListOptions(flagSet);
  options::FlagSetDescriptor descriptor{"list", 0, flagSet};
  auto parsed = options::parseFlagset(cmd, descriptor, /*tokenNeeded=*/true);
  if (parsed.err) {
    // list returns the option processing error as it is, without an added line break.
    return Error(i18n::myT("{{.Err}}", {{"Err", *parsed.err}}));
  }

  auto summaries = service::getDeploySummaries(cmd);
  if (summaries.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return summaries.err;
  }
  if (flagSet.GetBool("quiet")) {
    // Scripts get every id, whatever the all option says.
    PrintDeploySummaryIds(*cmd.ui, summaries.value);
    return std::nullopt;
  }

  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  const bool all = flagSet.GetBool("all");
  std::vector<const model::DeploySummary*> shown;
  shown.reserve(summaries.value.size());
  for (const auto& summary : summaries.value) {
    // Only the exact service form counts as completed.
    if (all || summary.Status != "COMPLETED") shown.push_back(&summary);
  }
  if (shown.empty()) {
    cmd.ui->Say("No deployments found");
    return std::nullopt;
  }
  PrintDeploySummaryTable(*cmd.ui, shown);
  return std::nullopt;
}

MaybeError show(MultiCmd& cmd) {
  options::FlagSet flagSet("show");
  options::FlagSetDescriptor descriptor{"show", 1, flagSet};
  auto parsed = options::parseFlagset(cmd, descriptor, /*tokenNeeded=*/true);
  if (parsed.err) {
    return Error(i18n::myT("{{.Err}}\n", {{"Err", *parsed.err}}));
  }
  const std::string& labelOrId = parsed.value.at(0);

  cmd.ui->Say(i18n::T("Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                      {{"DepIdOrLabel", cmd.EntityNameColor(labelOrId)},
                       {"SpaceName", cmd.EntityNameColor(cmd.spaceGuid)}}));
  auto deployment = service::getDeploymentByLabelOrId(cmd, labelOrId);
  if (deployment.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return deployment.err;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  DumpDeployment2(cmd, deployment.value);
  return std::nullopt;
}

}  // namespace korvane::commands
