#pragma once
// The record of one invocation: login state from the host, the command line, and the two hand-over
// queues between the dispatcher and the command worker. What option processing finds is returned to
// the command (options/parse_flagset.h), not written here.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "host/plugin.h"
#include "threads/handover.h"
#include "time/duration.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane {

struct MultiCmd;

// A command body: runs one command and returns its error, none on success.
using CommandBody = MaybeError (*)(MultiCmd&);

struct DispatchRow {
  std::string_view word;  // the command word, without the "korvane-" prefix
  CommandBody body;
};
using DispatchTable = std::vector<DispatchRow>;

struct MultiCmd : host::Plugin {
  // Builds the dispatch table; every Run builds it anew.
  explicit MultiCmd(DispatchTable (*buildDispatchTable)());

  std::shared_ptr<ui::UI> ui;  // all user-facing output; created by Run when absent
  host::CliConnection* cli = nullptr;
  std::vector<std::string> args;  // command name first
  std::string accessToken;
  std::string apiEndpoint;
  std::shared_ptr<threads::HandOver<std::string>> completionChannel;
  std::shared_ptr<threads::HandOver<Duration>> timeoutChannel;
  std::string orgName;
  std::string userName;

  host::PluginMetadata GetMetadata() override;
  void Run(host::CliConnection& cliConnection, const std::vector<std::string>& args) override;

  // The usage text of the catalogue entry for a command word, or the "Could not get usage" error.
  Result<std::string> getUsageForTrimmedCommand(std::string_view trimmedCommand) const;

  std::string HeaderColor(std::string_view message) const;
  std::string SuccessColor(std::string_view message) const;
  std::string FailureColor(std::string_view message) const;
  std::string EntityNameColor(std::string_view message) const;

  // One trace entry: the data (or the error's text) followed by two line breaks, verbatim.
  void debug(std::string_view data, const MaybeError& err = std::nullopt) const;
  void debugBytes(std::string_view data, const MaybeError& err = std::nullopt) const;
  // The same for data from the service (an answer's dump): its controls shown as visible escapes when
  // the trace goes to standard output (trace::writeFromService).
  void debugFromService(std::string_view data) const;
  // The message as one trace entry, verbatim.
  void traceLoggerPrintf(std::string_view message) const;

 private:
  DispatchTable (*buildDispatchTable_)();
};

// "korvane-list" -> "list": every occurrence of "korvane-" removed.
std::string getTrimmedCommand(std::string_view fullCommand);
// "list" -> "korvane-list".
std::string buildFullCommand(std::string_view trimmedCommand);

}  // namespace korvane
