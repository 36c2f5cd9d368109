// korvane-create: asks the service to start a deployment from one group to another and shows it.
#include <string>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "commands/create_request.h"
#include "commands/option_texts.h"
#include "commands/verdict.h"
#include "i18n/i18n.h"
#include "model/algorithm.h"
#include "model/records_json.h"
#include "output/streams.h"
#include "render/deployment_view.h"
#include "render/labels.h"
#include "service/request.h"
#include "time/string_to_seconds.h"
#include "ui/color.h"

namespace korvane::commands {
namespace {

using Kind = shell::OptionDescriptor::Kind;

// The algorithm's lines: the catalogue shows them one under the other, the option's usage indents
// the values and names the default.
constexpr std::string_view kAlgorithmHelp =
    "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.\n"
    "Possible values are:\n"
    "rb:   red/black. You need the resources for 2*n instances. Since original version and new version run "
    "all "
    "instances at the same time.\n"
    "rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance of "
    "the "
    "new version is started, an instance of the original version is removed.";

// Derives the usage text from kAlgorithmHelp, so the catalogue and the option's usage keep the
// same wording. The text is copied character by character, with spaces added after each line
// break. Its four lines have three breaks: the first puts one space before "Possible values are:",
// the second and third put two before "rb:" and "rorb:".
std::string algorithmUsage() {
  std::string usage;
  std::size_t line = 0;
  for (const char c : kAlgorithmHelp) {
    usage += c;
    // The heading line, then the values indented by one more.
    if (c == '\n') usage += ++line == 1 ? " " : "  ";
  }
  // The help text ends without a line break, so one is added here. The default named is the same
  // constant that the descriptor below gives as defaultValue, so the two cannot drift apart.
  return usage + "\n (If not specified, " + std::string(model::DefaultAlgorithm) + " will be used.)";
}

// How a duration may be written, as the test and rampdown options say it: a literal, so that it joins
// the literals around it.
#define KORVANE_TIME_FASHION                                                                                \
  "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and " \
  "30 "                                                                                                     \
  "minutes, 100s for 100 seconds."

// These names are the keys begin uses with GetString and GetBool, so renaming an option means
// changing it there too. Durations stay text at this point, defaults such as "300s" included, and
// become seconds only in buildCmdBegin.
constexpr shell::OptionDescriptor kOptions[] = {
    {.name = "rampup",
     .shorthand = "u",
     .defaultValue = "300s",
     .usage = "The duration of the rampup phase of SUCCESSOR.",
     .placeholder = "TIME",
     .help =
         "Specifies the duration, in seconds, of the ramp-up phase of SUCCESSOR.\n"
         "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours "
         "and 30 minutes,\n"
         "100s for 100 seconds.",
     .helpNamesDefault = true},
    {.name = "test",
     .shorthand = "t",
     .defaultValue = "900s",
     .usage = "The duration, in seconds, of the test phase of SUCCESSOR. " KORVANE_TIME_FASHION,
     .placeholder = "TIME",
     .help = "Specifies the duration, in seconds, of the test phase of SUCCESSOR.\n" KORVANE_TIME_FASHION,
     .helpNamesDefault = true},
    {.name = "rampdown",
     .shorthand = "w",
     .defaultValue = "300s",
     .usage = "The duration, in seconds, of the rampdown phase of SUCCESSOR. " KORVANE_TIME_FASHION,
     .placeholder = "TIME",
     .help =
         "Specifies the duration, in seconds, of the ramp-down phase of SUCCESSOR.\n" KORVANE_TIME_FASHION,
     .helpNamesDefault = true},
    {.name = "label",
     .shorthand = "l",
     .usage = "A label to refer to the deployment in subsequent commands.",
     .help = "Specifies a label to refer to the deployment in subsequent commands."},
    {.name = "description",
     .shorthand = "d",
     .usage = " Freeform text describing the deployment.",
     .placeholder = "DESCRIPTION",
     .help = "Specifies freeform text that describes the deployment."},
    {.name = "manual",
     .shorthand = "m",
     .kind = Kind::Bool,
     .defaultValue = "false",
     .usage = "Wait for `cf korvane-advance` to transition to the next phase.  Turn off auto-transition.",
     .help =
         "Turns off auto-transition and waits for korvane-advance command to transition to the next phase."},
    {.name = "quiet",
     .shorthand = "q",
     .kind = Kind::Bool,
     .defaultValue = "false",
     .usage = kQuietUsage,
     .help = "Only displays the newly created deployment's ID."},
    {.name = "algorithm",
     .shorthand = "a",
     .defaultValue = model::DefaultAlgorithm,
     .makeUsage = &algorithmUsage,
     .placeholder = "[rb|rorb]",
     .help = kAlgorithmHelp,
     .helpNamesDefault = true},
};

// The command word is create but its body is begin. The body indexes args[0] and args[1] directly,
// so it relies on the two positional arguments declared here.
constexpr shell::CommandDescriptor kCreate{
    .word = "create",
    .body = &begin,
    .help =
        "Initiates a deployment. The create command is the only command you need to know to get started. By "
        "default it will map and scale the new group, unmap the old group, and scale down the old group "
        "without your intervention.",
    .usage = "  cf korvane-create <original_version> <new_version>",
    .positionalArgs = 2,
    .options = kOptions,
};

#undef KORVANE_TIME_FASHION

}  // namespace

// kCreate has static storage, so the reference stays valid for the whole run. The command table
// and begin both get the descriptor through this function.
const shell::CommandDescriptor& createCommand() {
  return kCreate;
}

// Builds and checks the whole request before the action line is said and before the POST, so a bad
// duration or algorithm ends the command without either. After that it sends the request, checks
// the outcome and shows the created deployment, either as a bare id or in full.
MaybeError begin(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, createCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string& groupA = line.args[0];
    const std::string& groupB = line.args[1];
    const option_parser::FlagSet& flags = line.flags;
    const service::Exchange& exchange = line.exchange;
    // Filled by position, so the order must follow the members of CreateOptions. Six of the seven
    // values are strings, and swapping two of them would still compile.
    const CreateOptions values{flags.GetString("rampup"),      flags.GetString("test"),
                               flags.GetString("rampdown"),    flags.GetString("label"),
                               flags.GetString("description"), flags.GetString("algorithm"),
                               flags.GetBool("manual")};
    // The duration converter is handed over as a function pointer, so buildCmdBegin itself does
    // not depend on the time parsing.
    auto request = buildCmdBegin(groupA, groupB, values, &time::StringToSeconds);
    // An option error goes back as it is, with the line break buildCmdBegin put at its end; the
    // service errors further down pass through failed instead.
    if (request.err) {
      return request.err;
    }

    // Quiet drops the action line here and the OK and details below, so that on success the body
    // writes just the id line.
    const bool quiet = flags.GetBool("quiet");
    if (!quiet) {
      // SpaceName is filled with the space's GUID, as in sayActionLine. The algorithm shown is the
      // parsed one from the request, which is what gets sent.
      cmd.ui->Say(
          i18n::T("Creating deployment from {{.GroupA}} to {{.GroupB}} in space "
                  "{{.SpaceName}}, algorithm is '{{.Algorithm}}'...",
                  {{"GroupA", ui::EntityNameColor(groupA)},
                   {"GroupB", ui::EntityNameColor(groupB)},
                   {"SpaceName", ui::EntityNameColor(exchange.spaceGuid)},
                   {"Algorithm", ui::EntityNameColor(request.value.Algorithm)}}));
    }
    // The target the response is decoded into. It is read only after both the error check and the
    // status check below have passed.
    model::Deployment created;
    auto sent = service::doRequest(exchange, service::ActionPost, "/update/", service::decodeInto(created),
                                   model::encodeJson(request.value));
    if (sent.err) {
      return failed(*cmd.ui, *sent.err);
    }
    // Success means exactly 201. A response that comes back without sent.err but with status 200,
    // for instance, still ends in this error, with 200 in its text.
    if (sent.value.StatusCode != 201) {
      return failed(*cmd.ui, Error(i18n::T("Error creating deployment deployment: {{.Status}}\n",
                                           {{"Status", sent.value.StatusCode}})));
    }
    // The id goes to standard output directly and not through the UI, so its line break has to be
    // added here. Returning now also skips the OK line and the full view.
    if (quiet) {
      output::writeStdout(render::DeploymentIdText(created) + "\n");
      return std::nullopt;
    }
    sayOk(*cmd.ui);
    cmd.ui->Say("");
    render::DumpDeployment2(*cmd.ui, created);
    cmd.ui->Say("");
    cmd.ui->Say("Created deployment");
    return std::nullopt;
  });
}

}  // namespace korvane::commands
