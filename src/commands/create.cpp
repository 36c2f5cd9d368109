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

// The three phase durations: "-<name>, -<s> TIME", the default named in the catalogue.
shell::OptionDescriptor phaseDuration(std::string_view name, std::string_view shorthand,
                                      std::string_view defaultValue, std::string usage,
                                      std::vector<std::string_view> help) {
  return {.name = name,
          .shorthand = shorthand,
          .defaultValue = defaultValue,
          .usage = std::move(usage),
          .placeholder = "TIME",
          .help = std::move(help),
          .helpNamesDefault = true};
}

// The algorithm's lines: the catalogue shows them one under the other, the option's usage indents
// the values.
constexpr std::string_view kAlgorithmLines[] = {
    "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.",
    "Possible values are:",
    "rb:   red/black. You need the resources for 2*n instances. Since original version and new version run "
    "all "
    "instances at the same time.",
    "rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance of "
    "the "
    "new version is started, an instance of the original version is removed.",
};

std::string algorithmUsage() {
  const auto& l = kAlgorithmLines;
  return std::string(l[0]) + "\n " + std::string(l[1]) + "\n  " + std::string(l[2]) + "\n  " +
         std::string(l[3]) + "\n (If not specified, " + std::string(model::DefaultAlgorithm) +
         " will be used.)";
}

}  // namespace

const shell::CommandDescriptor& createCommand() {
  static const shell::CommandDescriptor command{
      .word = "create",
      .body = &begin,
      .help =
          "Initiates a deployment. The create command is the only command you need to know to get started. "
          "By default it will map and scale the new group, unmap the old group, and scale down the old group "
          "without your intervention.",
      .usage = "  cf korvane-create <original_version> <new_version>",
      .positionalArgs = 2,
      .options =
          {
              phaseDuration(
                  "rampup", "u", "300s", "The duration of the rampup phase of SUCCESSOR.",
                  {"Specifies the duration, in seconds, of the ramp-up phase of SUCCESSOR.",
                   "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, "
                   "5.5h for 5 hours and 30 minutes,",
                   "100s for 100 seconds."}),
              phaseDuration(
                  "test", "t", "900s",
                  "The duration, in seconds, of the test phase of SUCCESSOR. " +
                      std::string(kTimeFashionHelp),
                  {"Specifies the duration, in seconds, of the test phase of SUCCESSOR.", kTimeFashionHelp}),
              phaseDuration("rampdown", "w", "300s",
                            "The duration, in seconds, of the rampdown phase of SUCCESSOR. " +
                                std::string(kTimeFashionHelp),
                            {"Specifies the duration, in seconds, of the ramp-down phase of SUCCESSOR.",
                             kTimeFashionHelp}),
              {.name = "label",
               .shorthand = "l",
               .usage = "A label to refer to the deployment in subsequent commands.",
               .help = {"Specifies a label to refer to the deployment in subsequent commands."}},
              {.name = "description",
               .shorthand = "d",
               .usage = " Freeform text describing the deployment.",
               .placeholder = "DESCRIPTION",
               .help = {"Specifies freeform text that describes the deployment."}},
              {.name = "manual",
               .shorthand = "m",
               .kind = Kind::Bool,
               .defaultValue = "false",
               .usage = "Wait for `cf korvane-advance` to transition to the next phase.  Turn off "
                        "auto-transition.",
               .help = {"Turns off auto-transition and waits for korvane-advance command to transition to "
                        "the next "
                        "phase."}},
              {.name = "quiet",
               .shorthand = "q",
               .kind = Kind::Bool,
               .defaultValue = "false",
               .usage = std::string(kQuietUsage),
               .help = {"Only displays the newly created deployment's ID."}},
              {.name = "algorithm",
               .shorthand = "a",
               .defaultValue = model::DefaultAlgorithm,
               .usage = algorithmUsage(),
               .placeholder = "[rb|rorb]",
               .help = {std::begin(kAlgorithmLines), std::end(kAlgorithmLines)},
               .helpNamesDefault = true},
          },
  };
  return command;
}

MaybeError begin(shell::MultiCmd& cmd) {
  auto line = processOptions(cmd, createCommand());
  if (line.err) {
    return line.err;
  }
  const std::string& groupA = line.value.args[0];
  const std::string& groupB = line.value.args[1];
  const option_parser::FlagSet& flags = line.value.flags;
  const service::Exchange& exchange = line.value.exchange;
  const CreateOptions values{flags.GetString("rampup"),      flags.GetString("test"),
                             flags.GetString("rampdown"),    flags.GetString("label"),
                             flags.GetString("description"), flags.GetString("algorithm"),
                             flags.GetBool("manual")};
  auto request = buildCmdBegin(groupA, groupB, values, &time::StringToSeconds);
  if (request.err) {
    return request.err;
  }

  const bool quiet = flags.GetBool("quiet");
  if (!quiet) {
    cmd.ui->Say(
        i18n::T("Creating deployment from {{.GroupA}} to {{.GroupB}} in space "
                "{{.SpaceName}}, algorithm is '{{.Algorithm}}'...",
                {{"GroupA", ui::EntityNameColor(groupA)},
                 {"GroupB", ui::EntityNameColor(groupB)},
                 {"SpaceName", ui::EntityNameColor(exchange.spaceGuid)},
                 {"Algorithm", ui::EntityNameColor(request.value.Algorithm)}}));
  }
  model::Deployment created;
  auto sent = service::doRequest(exchange, service::ActionPost, "/update/", service::decodeInto(created),
                                 model::encodeJson(request.value));
  if (sent.err) {
    return failed(*cmd.ui, *sent.err);
  }
  if (sent.value.StatusCode != 201) {
    return failed(*cmd.ui, Error(i18n::T("Error creating deployment deployment: {{.Status}}\n",
                                         {{"Status", sent.value.StatusCode}})));
  }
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
}

}  // namespace korvane::commands
