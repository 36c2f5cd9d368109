// korvane-create: asks the service to start a deployment from one group to
// another and shows it.
#include <string>

#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/create_request.h"
#include "commands/option_sets.h"
#include "i18n/i18n.h"
#include "model/records_json.h"
#include "output/streams.h"
#include "render/deployment_view.h"
#include "render/labels.h"
#include "service/request.h"
#include "time/string_to_seconds.h"

namespace korvane::commands {

MaybeError begin(MultiCmd& cmd) {
  options::FlagSet flagSet("create");
  declareCreateOptions(flagSet);
  auto args = processOptions(cmd, flagSet, 2);
  if (args.err) {
    return args.err;
  }
  const std::string& groupA = args.value.args[0];
  const std::string& groupB = args.value.args[1];
  const service::Exchange& exchange = args.value.exchange;
  const CreateOptions values{flagSet.GetString("rampup"),      flagSet.GetString("test"),
                             flagSet.GetString("rampdown"),    flagSet.GetString("label"),
                             flagSet.GetString("description"), flagSet.GetString("algorithm"),
                             flagSet.GetBool("manual")};
  auto request = buildCmdBegin(groupA, groupB, values, &time::StringToSeconds);
  if (request.err) {
    return request.err;
  }

  const bool quiet = flagSet.GetBool("quiet");
  if (!quiet) {
    cmd.ui->Say(
        i18n::T("Creating deployment from {{.GroupA}} to {{.GroupB}} in space "
                "{{.SpaceName}}, algorithm is '{{.Algorithm}}'...",
                {{"GroupA", cmd.EntityNameColor(groupA)},
                 {"GroupB", cmd.EntityNameColor(groupB)},
                 {"SpaceName", cmd.EntityNameColor(exchange.spaceGuid)},
                 {"Algorithm", cmd.EntityNameColor(request.value.Algorithm)}}));
  }
  model::Deployment created;
  auto sent = service::doRequest(exchange, service::ActionPost, "/update/", service::decodeInto(created),
                                 model::encodeJson(request.value));
  if (sent.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return sent.err;
  }
  if (sent.value.StatusCode != 201) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return Error(
        i18n::T("Error creating deployment deployment: {{.Status}}\n", {{"Status", sent.value.StatusCode}}));
  }
  if (quiet) {
    output::writeStdout(render::DeploymentIdText(created) + "\n");
    return std::nullopt;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  render::DumpDeployment2(*cmd.ui, created);
  cmd.ui->Say("");
  cmd.ui->Say("Created deployment");
  return std::nullopt;
}

}  // namespace korvane::commands
