// korvane-advance and korvane-rollback: look the deployment up, then move it to its next phase or
// abort it from its current one.
#include <limits>
#include <string>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "commands/option_texts.h"
#include "commands/verdict.h"
#include "i18n/i18n.h"
#include "model/records_json.h"
#include "model/step.h"
#include "render/deployment_view.h"
#include "render/labels.h"
#include "service/lookup.h"
#include "service/path_segment.h"
#include "service/request.h"

namespace korvane::commands {
namespace {

// The id passes through pathSegment before it joins the path. The result ends in a slash, so
// callers append "action/step/" or "action/abort/" directly, and rollback reads the deployment
// again from the bare path.
std::string updatePath(const std::string& id) {
  return "/update/" + service::pathSegment(id) + "/";
}

// The phase after the current one. A phase number the service should never send (the largest
// there is) has no next one; it stays as it is so the step is refused instead of wrapping around.
model::Phase nextPhase(model::Phase current) {
  // Tested before the addition: 1 gives 2, while the largest value gives itself, so step then
  // builds its record from two equal phases.
  if (current.value == std::numeric_limits<decltype(current.value)>::max()) {
    return current;
  }
  return {current.value + 1};
}

}  // namespace

namespace {

constexpr shell::OptionDescriptor kAdvanceOptions[] = {
    {.name = "force",
     .shorthand = "f",
     .kind = shell::OptionDescriptor::Kind::Bool,
     .defaultValue = "false",
     .usage = "Will force a step even if autotransition is true (fast-forward behavior)",
     .shorthandUsage = kForceShorthandUsage,
     .help = "Forces advancement regardless of deployment state."},
};

// The descriptor and its body refer to each other: body points to step, and step parses its
// command line against this same descriptor through advanceCommand. The name "force" must match
// the one step passes to GetBool.
constexpr shell::CommandDescriptor kAdvance{
    .word = "advance",
    .body = &step,
    .help =
        "Advances a deployment to the next phase.  It is not to be used when autotransition is turned on "
        "unless the --force option is used.",
    .usage = "  cf korvane-advance [<label|id>]",
    .positionalArgs = 1,
    .options = kAdvanceOptions,
};

constexpr shell::CommandDescriptor kRollback{
    .word = "rollback",
    .body = &rollback,
    .help = "Stops a deployment and returns it to the initial state.",
    .usage = "  cf korvane-rollback [<label|id>]",
    .positionalArgs = 1,
};

}  // namespace

const shell::CommandDescriptor& advanceCommand() {
  return kAdvance;
}

const shell::CommandDescriptor& rollbackCommand() {
  return kRollback;
}

// Looks the deployment up, applies the autotransition rule, builds the step record and only then
// sends it. Errors up to that point are returned as messages of their own; a failed request goes
// through failed, since the action line has already been shown.
MaybeError step(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, advanceCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string& labelOrId = line.args[0];
    const service::Exchange& exchange = line.exchange;

    auto found = service::getDeploymentByLabelOrId(exchange, labelOrId);
    if (found.err) {
      return Error(i18n::T("Error trying to advance phase: {{.Err}}\n", {{"Err", *found.err}}));
    }
    const model::Deployment& deployment = found.value;

    const bool force = line.flags.GetBool("force");
    // Refused only when autotransition is on and force is absent. With force the step goes ahead
    // whether autotransition is on or off.
    if (deployment.AutoTransition && !force) {
      return Error(
          i18n::T("Error in step command: Must supply -{{.Force}} option when Deployment has autotransition "
                  "== true\n",
                  {{"Force", "force"}}));
    }
    // Both phases derive from the record just looked up: a deployment in phase 1 gives a step from
    // 1 to 2. Force alone selects the fast-forward kind, even where autotransition is off.
    auto stepRecord = model::NewCmdStep(deployment.CurrentPhase, nextPhase(deployment.CurrentPhase),
                                        force ? model::StepFastForward : model::StepNormal);
    if (stepRecord.err) {
      return Error(i18n::T("Error trying to advance phase: {{.Err}}\n", {{"Err", *stepRecord.err}}));
    }

    // Said after the local checks, so a refused step never announces an advance.
    sayActionLine(*cmd.ui, "Advancing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", labelOrId,
                  exchange);
    // The step record travels as the JSON body; nothing is decoded from the answer, hence nullptr
    // where rollback's last request passes decodeInto.
    auto sent = service::doRequest(exchange, service::ActionPut, updatePath(deployment.Id) + "action/step/",
                                   nullptr, model::encodeJson(stepRecord.value));
    if (sent.err) {
      return failed(*cmd.ui, *sent.err);
    }
    sayOk(*cmd.ui);
    return std::nullopt;
  });
}

// Sends the abort first and announces it only once the answer's status is below 300, unlike step,
// which speaks before its request. It then fetches the deployment again to show it.
MaybeError rollback(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, rollbackCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string& labelOrId = line.args[0];
    const service::Exchange& exchange = line.exchange;

    auto found = service::getDeploymentByLabelOrId(exchange, labelOrId);
    if (found.err) {
      return failed(*cmd.ui, *found.err);
    }
    // Refers into found, which lives until the lambda returns, so the id stays valid for both
    // requests.
    const std::string& id = found.value.Id;

    // The abort names the phase the lookup reported, not one read afresh.
    auto aborted = service::doRequest(exchange, service::ActionPut, updatePath(id) + "action/abort/", nullptr,
                                      model::encodeJson(model::CmdAbort{found.value.CurrentPhase}));
    if (aborted.err) {
      return failed(*cmd.ui, *aborted.err);
    }
    // An answer the client did not follow (a redirect without a target, say) is no acceptance.
    if (aborted.value.StatusCode >= 300) {
      return Error(i18n::T("Error rolling back deployment ({{.Id}})\n",
                           {{"Id", render::DeploymentIdText(found.value)}}));
    }

    sayActionLine(*cmd.ui, "Rolling back deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...", labelOrId,
                  exchange);
    // The record in found predates the abort, so a second one is filled from a new GET for
    // display.
    model::Deployment reread;
    auto fetched =
        service::doRequest(exchange, service::ActionGet, updatePath(id), service::decodeInto(reread));
    // An error here concerns only the reading; the abort was already accepted by then.
    if (fetched.err) {
      return failed(*cmd.ui, *fetched.err);
    }
    sayOk(*cmd.ui);
    render::DumpDeployment2(*cmd.ui, reread);
    return std::nullopt;
  });
}

}  // namespace korvane::commands
