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
#include "render/time_remaining.h"
#include "service/request.h"

namespace korvane::commands {

MaybeError begin(MultiCmd& cmd) {
  options::FlagSet flagSet("create");
  declareCreateOptions(flagSet);
  auto args = processOptions(cmd, flagSet, 2);
  if (args.err) {
    return args.err;
  }
  const std::string& groupA = args.value[0];
  const std::string& groupB = args.value[1];
  const CreateOptions values{flagSet.GetString("rampup"),      flagSet.GetString("test"),
                             flagSet.GetString("rampdown"),    flagSet.GetString("label"),
                             flagSet.GetString("description"), flagSet.GetString("algorithm"),
                             flagSet.GetBool("manual")};
  auto request = buildCmdBegin(groupA, groupB, values, &StringToSeconds);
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
                 {"SpaceName", cmd.EntityNameColor(cmd.spaceGuid)},
                 {"Algorithm", cmd.EntityNameColor(request.value.Algorithm)}}));
  }
  model::Deployment created;
  auto sent = service::doRequest(cmd, service::ActionPost, "/update/", service::decodeInto(created),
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
    output::writeStdout(DeploymentIdText(created) + "\n");
    return std::nullopt;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  DumpDeployment2(cmd, created);
  cmd.ui->Say("");
  cmd.ui->Say("Created deployment");
  return std::nullopt;
}

}  // namespace korvane::commands
