#include "shell/catalogue.h"

#include <charconv>
#include <string>

#include "i18n/i18n.h"
#include "shell/multi_cmd.h"

// KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR and KORVANE_BUILD_NUMBER come from the build (the
// project version in CMakeLists.txt).

namespace korvane {
namespace {

// Continuation lines of the multi-line option descriptions line up under the first line.
const std::string kIndent(39, ' ');

std::string lines(std::initializer_list<std::string_view> parts) {
  std::string text;
  bool first = true;
  for (auto part : parts) {
    if (!first) text += "\n" + kIndent;
    text += part;
    first = false;
  }
  return text;
}

using Options = std::map<std::string, std::string>;

Options withShared(Options own) {
  own.emplace("-verbose, -v",
              "Show REST communication with service as it is performed. Defaults to value of CF_TRACE "
              "environment variable.");
  own.emplace("-service-endpoint",
              "Override $CF_KORVANE_ENDPOINT with scheme://hostname:port of the korvane service.");
  own.emplace("-timeout, -to TIME",
              "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.");
  return own;
}

host::Command entry(std::string_view word, std::string help, std::string usage, Options own = {}) {
  return host::Command{buildFullCommand(word), "", std::move(help),
                       host::CommandUsage{std::move(usage), withShared(std::move(own))}};
}

const std::string kTimeSecondLine =
    "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours "
    "and 30 minutes, 100s for 100 seconds.";

}  // namespace

int64_t buildNumberFromText(std::string_view text) {
  // A decimal integer with an optional sign, as the build setting is written.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      (text.front() == '+' && digits.front() == '-')) {
    return 999998;
  }
  return value;
}

int64_t getBuildNumberAsInt() {
  return buildNumberFromText(KORVANE_BUILD_NUMBER);
}

host::PluginMetadata buildCatalogue() {
  host::PluginMetadata metadata;
  metadata.Name = "korvane";
  metadata.Version = {KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR, getBuildNumberAsInt()};
  metadata.MinCliVersion = {0, 0, 0};
  auto& commands = metadata.Commands;
  commands.push_back(entry("service-info",
                           "Reports version information about the CLI and Korvane service. It also reports "
                           "the cloud back ends enabled by the Korvane service instance.",
                           "  cf korvane-service-info"));
  commands.push_back(entry(
      "create",
      "Initiates a deployment. The create command is the only command you need to know to get started. By "
      "default it will map and scale the new group, unmap the old group, and scale down the old group "
      "without your intervention.",
      "  cf korvane-create <original_version> <new_version>",
      {
          {"-rampup, -u TIME",
           lines({"Specifies the duration, in seconds, of the ramp-up phase of SUCCESSOR.",
                  "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h "
                  "for 5 hours and 30 minutes,",
                  "100s for 100 seconds.", "(If not specified, 300s will be used.)"})},
          {"-test, -t TIME", lines({"Specifies the duration, in seconds, of the test phase of SUCCESSOR.",
                                    kTimeSecondLine, "(If not specified, 900s will be used.)"})},
          {"-rampdown, -w TIME",
           lines({"Specifies the duration, in seconds, of the ramp-down phase of SUCCESSOR.", kTimeSecondLine,
                  "(If not specified, 300s will be used.)"})},
          {"-label, -l", "Specifies a label to refer to the deployment in subsequent commands."},
          {"-description, -d DESCRIPTION", "Specifies freeform text that describes the deployment."},
          {"-manual, -m",
           "Turns off auto-transition and waits for korvane-advance command to transition to the next "
           "phase."},
          {"-quiet, -q", "Only displays the newly created deployment's ID."},
          {"-algorithm, -a [rb|rorb]",
           lines(
               {"Specifies how the origin/destination apps or container groups are scaled during the rampup "
                "phase.",
                "Possible values are:",
                "rb:   red/black. You need the resources for 2*n instances. Since original version and new "
                "version run all instances at the same time.",
                "rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an "
                "instance of the new version is started, an instance of the original version is removed.",
                "(If not specified, rb will be used.)"})},
      }));
  commands.push_back(
      entry("advance",
            "Advances a deployment to the next phase.  It is not to be used when autotransition "
            "is turned on unless the --force option is used.",
            "  cf korvane-advance [<label|id>]",
            {{"-force, -f", "Forces advancement regardless of deployment state."}}));
  commands.push_back(entry("rollback", "Stops a deployment and returns it to the initial state.",
                           "  cf korvane-rollback [<label|id>]"));
  commands.push_back(
      entry("pause", "Immediately stops scaling and mapping.", "  cf korvane-pause [<label|id>]"));
  commands.push_back(entry("resume", "Resumes a paused deployment.", "  cf korvane-resume [<label|id>]"));
  commands.push_back(entry("list", "Shows all active deployments in a Nubivex space.", "  cf korvane-list",
                           {{"-quiet, -q", "Suppresses most output"},
                            {"-all, -a", "Shows all deployments, including the completed ones."}}));
  commands.push_back(entry("show", "Shows information for a specific deployment.",
                           "  cf korvane-show [<label|id>]\n"
                           "\n"
                           "      label|id : Specify deployment label or id to be shown.\n"
                           "                 If you need to look up the deployment ID or label,\n"
                           "                 you can run the cf korvane-list --all command."));
  commands.push_back(
      entry("delete", "Removes a completed or rolled-back deployment from the results of cf korvane-list.",
            "  cf korvane-delete [<label|id>]",
            {{"-force, -f", "Allows deletion of deployments that have not yet finished."}}));
  commands.push_back(entry(
      "check-phase",
      "Checks if the current deployment is in the expected state and current state. If the --wait option is "
      "specified, the command will wait for deployment to reach the expected phase.",
      "  cf korvane-check-phase [<label|id>]",
      {{"-phase, -p PHASE",
        "Where PHASE is either rampup, test, rampdown, or final.  Sets the desired goal mapping and group "
        "sizes."},
       {"-wait, -w TIME", "Waits for up to TIME to be achieved."},
       {"-quiet, -q", "Just waits, doesn't show anything."}}));
  commands.push_back(entry(
      "check-status",
      "Queries what the current deployment status is, or check if the current deployment's status matches "
      "the expected status.",
      "  cf korvane-check-status [<label|id>]",
      {{"-wait, -w TIME", "Waits for up to TIME to be achieved."},
       {"-quiet, -q", "Just waits, doesn't show anything."},
       {"-status, -s PHASE",
        "Where PHASE is either in_progress, paused, completed, rolling_back, rolled_back, or failed.  "
        "Specifies the expected status for a deployment."}}));
  return metadata;
}

host::PluginMetadata MultiCmd::GetMetadata() {
  return buildCatalogue();
}

Result<std::string> MultiCmd::getUsageForTrimmedCommand(std::string_view trimmedCommand) const {
  const std::string fullCommand = buildFullCommand(trimmedCommand);
  for (const auto& command : buildCatalogue().Commands) {
    if (command.Name == fullCommand) return {command.UsageDetails.Usage, std::nullopt};
  }
  return {"", Error(i18n::T("Could not get usage for command ({{.Command}})",
                            {{"Command", std::string(trimmedCommand)}}))};
}

}  // namespace korvane
