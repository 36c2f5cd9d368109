/*
 * Takes one invocation from the host to a command body and waits for it to end. Run stores the
 * login state, looks up the body for the command word and starts it on a detached thread, then
 * receives two values in a fixed order: a time limit from timeoutChannel, then the completion text
 * from completionChannel. commandWorker sends only the completion text, so the limit has to arrive
 * from the running body. A failed body or a timeout ends the process, unless the connection is a
 * substitute.
 */
#include "shell/multi_cmd.h"

#include <chrono>
#include <thread>

#include "i18n/i18n.h"
#include "output/exit.h"
#include "output/streams.h"
#include "output/trace.h"
#include "time/deadline.h"

namespace korvane::shell {
namespace {

constexpr std::string_view kUninstallMessage = "CLI-MESSAGE-UNINSTALL";
constexpr std::string_view kOldHostMarker = "can't find method CliRpcCmd.ApiEndpoint";
constexpr std::string_view kSubstituteMarker = "FakeCliConnection";
constexpr std::string_view kPrefix = "korvane-";

// Runs the command body; reports its error or hands the completion message to Run.
void commandWorker(CommandBody body, MultiCmd* cmd, std::string typeName, std::string commandWord,
                   bool substitute) {
  // With a substitute connection a failed body is only reported and traced; control then falls
  // through to the send below, so Run still receives a completion.
  if (MaybeError err = body(*cmd)) {
    cmd->ui->Say(err->text());
    if (!substitute) output::exitProcess(1);
    // "CliConnectipon" is misspelt on purpose: scripts and the host's users know the trace line so.
    cmd->debug("Type of CliConnectipon = " + typeName + ", assuming in test mode\n");
  }
  cmd->completionChannel->send(
      i18n::T("\nCompleted command {{.Command}}", {{"Command", buildFullCommand(commandWord)}}));
}

}  // namespace

MultiCmd::MultiCmd(CommandTable (*commandTable)()) : commandTable_(commandTable) {}

// The worker holds a plain pointer to this object, and cli the address of cliConnection, so both
// have to outlive the body, even when Run has already returned after a timeout.
void MultiCmd::Run(host::CliConnection& cliConnection, const std::vector<std::string>& arguments) {
  completionChannel = std::make_shared<threads::HandOver<std::string>>();
  timeoutChannel = std::make_shared<threads::HandOver<Duration>>();
  if (!ui) ui = std::make_shared<ui::UI>();
  cli = &cliConnection;

  auto endpoint = cli->ApiEndpoint();
  apiEndpoint = endpoint.value;
  // Only an error containing the marker stops the run; after any other endpoint error the value is
  // kept as it came.
  if (endpoint.err && endpoint.err->text().find(kOldHostMarker) != std::string::npos) {
    ui->Say(FailureColor("cf version 6.11.2 or higher required for korvane plugin."));
    output::exitProcess(1);
  }
  auto token = cli->AccessToken();
  accessToken = token.value;
  if (token.err) {
    ui->Say(FailureColor(i18n::myT("{{.Err}}\n", {{"Err", *token.err}})));
    output::exitProcess(1);
  }
  userName = cli->Username().value;
  orgName = cli->GetCurrentOrg().value.OrganizationFields.Name;
  args = arguments;
  const CommandTable table = commandTable_();

  // The host always names the command; an empty list is treated like an unknown command word.
  const std::string first = args.empty() ? std::string() : args.front();
  // Leaves before the lookup: no worker is started, so waiting on the queues below would never
  // end.
  if (first == kUninstallMessage) return;
  const std::string commandWord = getTrimmedCommand(first);
  CommandBody body = nullptr;
  for (const auto& row : table) {
    // The loop runs on after a match, so of two rows with the same word the later one wins.
    if (row.word == commandWord) body = row.body;
  }
  if (!body) {
    output::writeStdout(i18n::T("Unexpected subcommand {{.Command}}, try --help to see subcommands",
                                {{"Command", commandWord}}) +
                        "\n");
    output::exitProcess(1);
  }
  const std::string typeName = cli->typeName();
  const bool substitute = typeName.find(kSubstituteMarker) != std::string::npos;
  std::thread(commandWorker, body, this, typeName, commandWord, substitute).detach();

  // This wait has no deadline of its own. The limit counts from its arrival: 300 s received 2 s
  // after the start lets the command run for 302 s.
  const Duration limit = timeoutChannel->receive();
  const auto deadline = time::deadlineAfter(std::chrono::steady_clock::now(), limit);
  if (auto completion = completionChannel->receiveUntil(deadline)) {
    debug(*completion);
    return;
  }
  ui->Say(i18n::T("Error issuing {{.Command}} command, timeout of {{.Time}} reached\n",
                  {{"Command", commandWord}, {"Time", limit}}));
  if (!substitute) output::exitProcess(1);
}

std::string MultiCmd::HeaderColor(std::string_view message) const {
  return ui::HeaderColor(message);
}
std::string MultiCmd::SuccessColor(std::string_view message) const {
  return ui::SuccessColor(message);
}
std::string MultiCmd::FailureColor(std::string_view message) const {
  return ui::FailureColor(message);
}
std::string MultiCmd::EntityNameColor(std::string_view message) const {
  return ui::EntityNameColor(message);
}

void MultiCmd::debug(std::string_view data, const MaybeError& err) const {
  std::string entry = err ? err->text() : std::string(data);
  entry += "\n\n";
  output::trace::write(entry);
}

void MultiCmd::debugBytes(std::string_view data, const MaybeError& err) const {
  debug(data, err);
}

void MultiCmd::traceLoggerPrintf(std::string_view message) const {
  output::trace::write(message);
}

// Works in a single pass and does not rescan the joined pieces: "korvane-korvane-list" gives
// "list", but "korkorvane-vane-list" gives "korvane-list". A word without the prefix comes back
// unchanged, so Run accepts "list" as well as "korvane-list".
std::string getTrimmedCommand(std::string_view fullCommand) {
  std::string result;
  size_t pos = 0;
  for (;;) {
    size_t hit = fullCommand.find(kPrefix, pos);
    result.append(fullCommand.substr(pos, hit == std::string_view::npos ? hit : hit - pos));
    if (hit == std::string_view::npos) break;
    pos = hit + kPrefix.size();
  }
  return result;
}

std::string buildFullCommand(std::string_view trimmedCommand) {
  return "korvane-" + std::string(trimmedCommand);
}

}  // namespace korvane::shell
