#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/option_sets.h"
#include "i18n/i18n.h"
#include "render/deploy_summary_list.h"
#include "render/deployment_view.h"
#include "service/lookup.h"

namespace korvane::commands {

MaybeError list(MultiCmd& cmd) {
  options::FlagSet flagSet("list");
  declareListOptions(flagSet);
  // list returns the option processing error as it is, without an added line break.
  auto parsed = processOptions(cmd, flagSet, 0, /*needsSpace=*/true, OptionErrorEnd::AsIs);
  if (parsed.err) {
    return parsed.err;
  }

  // Scripts get every id, whatever the all option says.
  const bool quiet = flagSet.GetBool("quiet");
  render::DeploySummaryRows rows(
      quiet ? render::DeploySummaryRows::Form::Ids : render::DeploySummaryRows::Form::Table,
      flagSet.GetBool("all"));
  // Only what is printed is read of each summary.
  const auto reading = quiet ? model::SummaryStream::Reading::IdOnly : model::SummaryStream::Reading::Shown;
  if (auto bad = service::readDeploySummaries(
          parsed.value.exchange,
          [&](std::size_t slot, model::DeploySummary* summary) { rows.take(slot, summary); }, reading)) {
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
  auto parsed = processOptions(cmd, flagSet, 1);
  if (parsed.err) {
    return parsed.err;
  }
  const std::string& labelOrId = parsed.value.args.at(0);
  const service::Exchange& exchange = parsed.value.exchange;

  cmd.ui->Say(i18n::T("Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
                      {{"DepIdOrLabel", cmd.EntityNameColor(labelOrId)},
                       {"SpaceName", cmd.EntityNameColor(exchange.spaceGuid)}}));
  auto deployment = service::getDeploymentByLabelOrId(exchange, labelOrId);
  if (deployment.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return deployment.err;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  render::DumpDeployment2(*cmd.ui, deployment.value);
  return std::nullopt;
}

}  // namespace korvane::commands
