// korvane-pause, korvane-resume and korvane-delete: one request each on the deployment named by the
// user, with no lookup first; the service resolves the label or id from the request path.
#include <string>

#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/option_sets.h"
#include "i18n/i18n.h"
#include "output/streams.h"
#include "service/path_segment.h"
#include "service/request.h"

namespace korvane::commands {
namespace {

// Pause and resume differ only in their option set name, action line and path.
MaybeError putAction(MultiCmd& cmd, const std::string& name, std::string_view actionLineId) {
  options::FlagSet flagSet(name);
  auto args = processOptions(cmd, flagSet, 1);
  if (args.err) {
    return args.err;
  }
  const std::string& labelOrId = args.value.args[0];
  const service::Exchange& exchange = args.value.exchange;
  sayActionLine(*cmd.ui, actionLineId, labelOrId, exchange);
  auto sent = service::doRequest(exchange, service::ActionPut,
                                 "/update/" + service::pathSegment(labelOrId) + "/action/" + name + "/");
  if (sent.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return sent.err;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  return std::nullopt;
}

}  // namespace

MaybeError pause(MultiCmd& cmd) {
  return putAction(cmd, "pause", "Pausing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...");
}

MaybeError resume(MultiCmd& cmd) {
  return putAction(cmd, "resume", "Resuming deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...");
}

MaybeError delete_(MultiCmd& cmd) {
  options::FlagSet flagSet("delete");
  declareDeleteOptions(flagSet);
  auto args = processOptions(cmd, flagSet, 1);
  if (args.err) {
    return args.err;
  }
  const std::string& labelOrId = args.value.args[0];
  const service::Exchange& exchange = args.value.exchange;
  sayActionLine(*cmd.ui, "Deleting deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", labelOrId,
                exchange);
  // Without force the service deletes only a finished deployment.
  const std::string query = flagSet.GetBool("force") ? "?force=true" : "";
  auto sent = service::doRequest(exchange, service::ActionDelete,
                                 "/update/" + service::pathSegment(labelOrId) + "/" + query);
  if (sent.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return sent.err;
  }
  if (sent.value.StatusCode != 204) {
    return Error(i18n::T("Error deleting deployment ({{.Id}}), may need to 'rollback' the deployment first\n",
                         {{"Id", labelOrId}}));
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  // Written as is: the label as typed, "%" and all, already ending in a line break.
  output::writeStdout(i18n::T("Successfully deleted deployment ({{.Id}})\n", {{"Id", labelOrId}}));
  return std::nullopt;
}

}  // namespace korvane::commands
