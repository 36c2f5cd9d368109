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

  // Scripts get every id, whatever the all option says.
  const bool quiet = flagSet.GetBool("quiet");
  DeploySummaryRows rows(quiet ? DeploySummaryRows::Form::Ids : DeploySummaryRows::Form::Table,
                         flagSet.GetBool("all"));
  // Only what is printed is read of each summary.
  const auto reading = quiet ? model::SummaryStream::Reading::IdOnly : model::SummaryStream::Reading::Shown;
  if (auto bad = service::readDeploySummaries(
          cmd, [&](std::size_t slot, model::DeploySummary* summary) { rows.take(slot, summary); }, reading)) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return bad;
  }
  if (quiet) {
    rows.print(*cmd.ui);
    return std::nullopt;
  }

  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  if (rows.empty()) {
    cmd.ui->Say("No deployments found");
    return std::nullopt;
  }
  rows.print(*cmd.ui);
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

  cmd.ui->Say(i18n::T(
      "Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
      {{"DepIdOrLabel", cmd.EntityNameColor(labelOrId)}, {"SpaceName", cmd.EntityNameColor(cmd.spaceGuid)}}));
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
