// korvane-check-phase and korvane-check-status: compare a deployment's phase or status with the one
// asked for and, while the deployment has not got there and a wait time is given, poll the service
// until it has or the wait time runs out. Scripts read the answer in the exit status.
#include "commands/check.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "commands/option_texts.h"
#include "commands/verdict.h"
#include "i18n/i18n.h"
#include "model/phase.h"
#include "model/status.h"
#include "options/startup_values.h"
#include "output/exit.h"
#include "output/held_output.h"
#include "output/streams.h"
#include "render/labels.h"
#include "render/time_remaining.h"
#include "service/lookup.h"
#include "ui/color.h"

namespace korvane::commands {
namespace {

// What the waiting worker works with, all fixed before it starts.
struct Watch {
  shell::MultiCmd* cmd;
  service::Exchange exchange;
  FetchDeployment fetch;
  std::string labelOrId;         // as the user typed it
  std::string_view pollErrorId;  // the line written when a poll fails, with Id and Err
  WaitClock::TimePoint start;
  // Writes what a poll found, given the time since the start, and returns the message to hand over
  // once the deployment has got where it is awaited.
  std::function<std::optional<std::string>(const model::Deployment& refreshed, Duration elapsed)> found;
};

// The waiting worker: polls until it hands its message over or the wait ends. A failed poll ends
// the process with status 1, whatever the command thread is doing, as long as the wait is on. What a
// poll writes (its trace, the stop of an answer that does not decode) is held until it reports, so
// a poll still in flight when the wait ends is dropped in silence: nothing follows the command's
// result, and the exit status stays the command's.
void watch(const Watch& w, const std::shared_ptr<PollingWait>& wait) {
  while (wait->pause(kPollInterval)) {
    output::HeldOutput poll;
    const auto refreshed = w.fetch(w.exchange, w.labelOrId);
    const Duration elapsed = wait->clock().now() - w.start;
    const bool pollAgain = wait->report([&]() -> std::optional<std::string> {
      poll.release();
      if (refreshed.err) {
        sayFailed(*w.cmd->ui);
        output::writeStdout(i18n::T(w.pollErrorId, {{"Id", w.labelOrId}, {"Err", *refreshed.err}}));
        output::exitProcess(1);
      }
      return w.found(refreshed.value, elapsed);
    });
    if (!pollAgain) return;
  }
}

// Starts the waiting worker and returns its message, or none once waitTime has passed since the
// start. The worker stops writing when this returns; it ends by itself soon after.
std::optional<std::string> waitForWorker(Watch w, WaitClock& clock, Duration waitTime) {
  auto wait = std::make_shared<PollingWait>(clock);
  const auto deadline = time::deadlineAfter(w.start, waitTime);
  std::thread([w = std::move(w), wait] { watch(w, wait); }).detach();
  return wait->await(deadline);
}

constexpr shell::OptionDescriptor kQuiet{.name = "quiet",
                                         .shorthand = "q",
                                         .kind = shell::OptionDescriptor::Kind::Bool,
                                         .defaultValue = "false",
                                         .usage = kQuietUsage,
                                         .help = "Just waits, doesn't show anything."};

constexpr shell::OptionDescriptor waitOption(std::string_view defaultValue) {
  return {.name = "wait",
          .shorthand = "w",
          .defaultValue = defaultValue,
          .usage = kWaitUsage,
          .placeholder = "TIME",
          .help = kWaitHelp};
}

constexpr shell::OptionDescriptor kCheckPhaseOptions[] = {
    {.name = "phase",
     .shorthand = "p",
     .defaultValue = "rampup",
     .makeUsage = [] { return options::phaseHelp(); },
     .placeholder = "PHASE",
     .help =
         "Where PHASE is either rampup, test, rampdown, or final.  Sets the desired goal mapping and group "
         "sizes."},
    waitOption("1m"),
    kQuiet,
};

constexpr shell::CommandDescriptor kCheckPhase{
    .word = "check-phase",
    .body = &check_phase,
    .help =
        "Checks if the current deployment is in the expected state and current state. If the --wait option "
        "is "
        "specified, the command will wait for deployment to reach the expected phase.",
    .usage = "  cf korvane-check-phase [<label|id>]",
    .positionalArgs = 1,
    .options = kCheckPhaseOptions,
};

constexpr shell::OptionDescriptor kCheckStatusOptions[] = {
    {.name = "status",
     .shorthand = "s",
     .usage = "a deployment status such as in_progress, or rolled_back",
     .placeholder = "PHASE",
     .help = "Where PHASE is either in_progress, paused, completed, rolling_back, rolled_back, or failed.  "
             "Specifies the expected status for a deployment."},
    waitOption(""),
    kQuiet,
};

constexpr shell::CommandDescriptor kCheckStatus{
    .word = "check-status",
    .body = &check_status,
    .help =
        "Queries what the current deployment status is, or check if the current deployment's status matches "
        "the expected status.",
    .usage = "  cf korvane-check-status [<label|id>]",
    .positionalArgs = 1,
    .options = kCheckStatusOptions,
};

}  // namespace

const shell::CommandDescriptor& checkPhaseCommand() {
  return kCheckPhase;
}

const shell::CommandDescriptor& checkStatusCommand() {
  return kCheckStatus;
}

MaybeError checkPhase(shell::MultiCmd& cmd, FetchDeployment fetch, WaitClock& clock) {
  return withCommandLine(cmd, checkPhaseCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string labelOrId = line.args[0];
    const option_parser::FlagSet& flagSet = line.flags;
    const service::Exchange& exchange = line.exchange;

    const auto phase = model::ParsePhase(flagSet.GetString("phase"));
    if (phase.err || phase.value.Before(model::PhaseRampup) || model::PhaseFinal.Before(phase.value)) {
      return Error(i18n::T(
          "Error checking phase for deployment ({{.Value}}): phase must be one of ({{.AllowedValues}})\n",
          {{"Value", labelOrId}, {"AllowedValues", options::phaseValuesAllowedText()}}));
    }
    const model::Phase desired = phase.value;
    const auto waitTime = time::parseDuration(flagSet.GetString("wait"));
    if (waitTime.err) {
      return Error(
          i18n::T("Error checking phase for deployment, could not parse wait as a duration (eg. 1s, 2m, "
                  "1.5h, 1h30m, etc..): {{.Err}}\n",
                  {{"Err", *waitTime.err}}));
    }
    const bool quiet = flagSet.GetBool("quiet");

    const auto found = fetch(exchange, labelOrId);
    if (found.err) {
      return failed(*cmd.ui, *found.err);
    }
    const model::Phase current = found.value.CurrentPhase;
    if (desired.Before(current)) {
      if (!quiet) {
        cmd.ui->Say(i18n::T("Current phase ({{.Current}}) after desired phase ({{.Check}})\n",
                            {{"Current", current.String()}, {"Check", desired.String()}}));
      }
      return std::nullopt;
    }
    if (desired.Equal(current)) {
      if (!quiet) {
        cmd.ui->Say(i18n::T("Already in expected phase ({{.Phase}})\n", {{"Phase", current.String()}}));
      }
      return std::nullopt;
    }

    const std::string id = render::DeploymentIdText(found.value);
    if (!quiet) {
      output::writeStdout(
          i18n::T("Waiting {{.Time}} for deployment ({{.Id}}) to transition from current phase "
                  "({{.Current}}) to phase ({{.Phase}})\n",
                  {{"Time", waitTime.value},
                   {"Id", id},
                   {"Current", current.String()},
                   {"Phase", desired.String()}}));
    }
    // Only the very phase ends the wait: a deployment that has moved beyond it keeps the worker
    // polling until the wait time runs out.
    auto reached = [quiet, desired, labelOrId](const model::Deployment& refreshed,
                                               Duration elapsed) -> std::optional<std::string> {
      const model::Phase now = refreshed.CurrentPhase;
      if (!quiet) {
        output::writeStdout(
            i18n::T("Refreshed deployment after {{.Time}}: current phase = {{.Current}}, phase to wait for = "
                    "{{.Phase}}\n",
                    {{"Time", render::FormatTimeRemaining(elapsed)},
                     {"Current", now.String()},
                     {"Phase", desired.String()}}));
      }
      if (!now.Equal(desired)) return std::nullopt;
      if (!quiet) {
        output::writeStdout(i18n::T("Reached expected phase ({{.Phase}}) for deployment ({{.Id}})\n",
                                    {{"Phase", desired.String()}, {"Id", labelOrId}}));
      }
      return "phase reached";
    };
    const Watch w{
        &cmd,        exchange, fetch, labelOrId, "Error checking phase for deployment ({{.Id}}): {{.Err}}\n",
        clock.now(), reached};
    if (auto message = waitForWorker(w, clock, waitTime.value)) {
      cmd.debug(*message + ": " + desired.String());
      return std::nullopt;
    }
    return Error(i18n::T(
        "Error waiting for deployment ({{.Id}}) in phase ({{.Phase}}) to reach phase ({{.Check}}), "
        "timeout of {{.Time}} reached\n",
        {{"Id", id}, {"Phase", current.String()}, {"Check", desired.String()}, {"Time", waitTime.value}}));
  });
}

MaybeError checkStatus(shell::MultiCmd& cmd, FetchDeployment fetch, WaitClock& clock) {
  return withCommandLine(cmd, checkStatusCommand(), [&](const CommandLine& line) -> MaybeError {
    const std::string labelOrId = line.args[0];
    const option_parser::FlagSet& flagSet = line.flags;
    const service::Exchange& exchange = line.exchange;

    const std::string statusText = flagSet.GetString("status");
    const auto status = model::ParseStatus(statusText);
    if (status.err) {
      return Error(i18n::T(
          "Error checking status for deployment ({{.Id}}): status must be one of ({{.ValuesAllowed}})\n",
          {{"Id", labelOrId}, {"ValuesAllowed", options::statusValuesAllowedText()}}));
    }
    // The service's form of the status: every form the user is offered compares equal to what the
    // service reports ("rolled_back", "rolled back" and ABORTED alike).
    const std::string& wanted = status.value;
    const std::string waitText = flagSet.GetString("wait");
    Duration waitTime{};
    if (!waitText.empty()) {
      const auto parsed = time::parseDuration(waitText);
      if (parsed.err) {
        return Error(
            i18n::T("Error checking status for deployment, could not parse --wait as a duration (eg. 1s, "
                    "2m, 1.5h, 1h30m, etc..): {{.Err}}\n",
                    {{"Err", *parsed.err}}));
      }
      waitTime = parsed.value;
    }
    const bool quiet = flagSet.GetBool("quiet");

    const auto found = fetch(exchange, labelOrId);
    if (found.err) {
      return failed(*cmd.ui, *found.err);
    }
    const model::Deployment& first = found.value;
    // The status word is the answer itself, so it is shown in quiet mode too.
    cmd.ui->Say(render::ColoredDeploymentStatus(first));
    if (wanted.empty() || model::HasStatus(first, wanted)) return std::nullopt;
    if (waitText.empty()) return Error("FAILED: " + render::DeploymentStatusText(first));

    auto reached = [c = &cmd, quiet, wanted, statusText, labelOrId](
                       const model::Deployment& refreshed, Duration elapsed) -> std::optional<std::string> {
      if (!quiet) {
        c->ui->Say(i18n::T(
            "Refreshed deployment after {{.Time}}: current status = {{.Status}}, status to wait for = "
            "{{.Value}}\n",
            {{"Time", render::FormatTimeRemaining(elapsed)},
             {"Status", render::ColoredDeploymentStatus(refreshed)},
             {"Value", statusText}}));
      }
      if (!model::HasStatus(refreshed, wanted)) return std::nullopt;
      if (!quiet) {
        output::writeStdout(
            i18n::T("Reached expected status ({{.Status}}) for deployment ({{.Id}})\n",
                    {{"Status", render::ColoredDeploymentStatus(refreshed)}, {"Id", labelOrId}}));
      }
      return "status reached";
    };
    const Watch w{
        &cmd,        exchange, fetch, labelOrId, "Error checking status for deployment ({{.Id}}): {{.Err}}\n",
        clock.now(), reached};
    if (auto message = waitForWorker(w, clock, waitTime)) {
      cmd.debug(*message + ": " + wanted);
      return std::nullopt;
    }
    return Error(
        i18n::T("Error waiting for deployment ({{.Id}}) in status ({{.Status}}) to reach status "
                "({{.Reach}}), timeout of {{.Time}} reached\n",
                {{"Id", ui::EntityNameColor(render::DeploymentIdText(first))},
                 {"Status", render::ColoredDeploymentStatus(first)},
                 {"Reach", statusText},
                 {"Time", waitTime}}));
  });
}

MaybeError check_phase(shell::MultiCmd& cmd) {
  return checkPhase(cmd, &service::getDeploymentByLabelOrId, steadyWaitClock());
}

MaybeError check_status(shell::MultiCmd& cmd) {
  return checkStatus(cmd, &service::getDeploymentByLabelOrId, steadyWaitClock());
}

}  // namespace korvane::commands
