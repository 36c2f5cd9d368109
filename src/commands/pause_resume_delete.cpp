// korvane-pause, korvane-resume and korvane-delete: one request each on the deployment named by the
// user, with no lookup first; the service resolves the label or id from the request path.
#include <string>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "commands/option_texts.h"
#include "commands/verdict.h"
#include "i18n/i18n.h"
#include "output/streams.h"
#include "service/path_segment.h"
#include "service/request.h"

namespace korvane::commands {
namespace {

// Pause and resume differ only in their descriptor, action line and path.
MaybeError putAction(shell::MultiCmd& cmd, const shell::CommandDescriptor& command,
                     std::string_view actionLineId) {
  return withCommandLine(cmd, command, [&](const CommandLine& line) -> MaybeError {
    const std::string& labelOrId = line.args[0];
    const service::Exchange& exchange = line.exchange;
    sayActionLine(*cmd.ui, actionLineId, labelOrId, exchange);
    // The command word doubles as the action in the path: pausing a deployment labelled blue sends
    // a PUT to /update/blue/action/pause/. Renaming the word in a descriptor would therefore
    // change the request as well. Only the user's text goes through pathSegment, as the rest of
    // the path is fixed.
    auto sent = service::doRequest(
        exchange, service::ActionPut,
        "/update/" + service::pathSegment(labelOrId) + "/action/" + std::string(command.word) + "/");
    // sent.err alone decides here: unlike delete_, this body does not look at the status code.
    if (sent.err) {
      return failed(*cmd.ui, *sent.err);
    }
    sayOk(*cmd.ui);
    return std::nullopt;
  });
}

}  // namespace

namespace {

// The word is both what the user types after the prefix and the action putAction sends, so it has
// to stay a name the service knows.
constexpr shell::CommandDescriptor kPause{
    .word = "pause",
    .body = &pause,
    .help = "Immediately stops scaling and mapping.",
    .usage = "  cf korvane-pause [<label|id>]",
    .positionalArgs = 1,
};

constexpr shell::CommandDescriptor kResume{
    .word = "resume",
    .body = &resume,
    .help = "Resumes a paused deployment.",
    .usage = "  cf korvane-resume [<label|id>]",
    .positionalArgs = 1,
};

// force does nothing on the client side except add a query to the request in delete_. The
// shorthand has its own usage text, separate from that of the long name.
constexpr shell::OptionDescriptor kDeleteOptions[] = {
    {.name = "force",
     .shorthand = "f",
     .kind = shell::OptionDescriptor::Kind::Bool,
     .defaultValue = "false",
     .usage = "Allow deletion of deployments that have not yet finished.",
     .shorthandUsage = kForceShorthandUsage,
     .help = "Allows deletion of deployments that have not yet finished."},
};

// Here the word does not reach the request path, as it does for pause and resume; the request
// method says what to do.
constexpr shell::CommandDescriptor kDelete{
    .word = "delete",
    .body = &delete_,
    .help = "Removes a completed or rolled-back deployment from the results of cf korvane-list.",
    .usage = "  cf korvane-delete [<label|id>]",
    .positionalArgs = 1,
    .options = kDeleteOptions,
};

}  // namespace

const shell::CommandDescriptor& pauseCommand() {
  return kPause;
}

const shell::CommandDescriptor& resumeCommand() {
  return kResume;
}

const shell::CommandDescriptor& deleteCommand() {
  return kDelete;
}

// The sentence passed on is the catalogue message id, so rewording it also changes which
// translation is looked up. The same holds for resume.
MaybeError pause(shell::MultiCmd& cmd) {
  return putAction(cmd, pauseCommand(), "Pausing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...");
}

MaybeError resume(shell::MultiCmd& cmd) {
  return putAction(cmd, resumeCommand(), "Resuming deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...");
}

// Follows the same steps as putAction, with two additions: the optional force query and a check
// for one exact status.
MaybeError delete_(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, deleteCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string& labelOrId = line.args[0];
    const service::Exchange& exchange = line.exchange;
    sayActionLine(*cmd.ui, "Deleting deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", labelOrId,
                  exchange);
    // Without force the service deletes only a finished deployment.
    const std::string query = line.flags.GetBool("force") ? "?force=true" : "";
    // The query is joined on after the label has gone through pathSegment, so its question mark
    // still starts a query. For the label blue the target is /update/blue/ without force and
    // /update/blue/?force=true with it.
    auto sent = service::doRequest(exchange, service::ActionDelete,
                                   "/update/" + service::pathSegment(labelOrId) + "/" + query);
    if (sent.err) {
      return failed(*cmd.ui, *sent.err);
    }
    // Only 204 counts as deleted; a 200 that arrives without sent.err also ends here. The text
    // suggests a rollback and leaves out the status itself.
    if (sent.value.StatusCode != 204) {
      return Error(
          i18n::T("Error deleting deployment ({{.Id}}), may need to 'rollback' the deployment first\n",
                  {{"Id", labelOrId}}));
    }
    sayOk(*cmd.ui);
    // Written as is: the label as typed, "%" and all, already ending in a line break.
    output::writeStdout(i18n::T("Successfully deleted deployment ({{.Id}})\n", {{"Id", labelOrId}}));
    return std::nullopt;
  });
}

}  // namespace korvane::commands
