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
#include "shell/command_descriptor.h"
#include "threads/handover.h"
#include "time/duration.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane::shell {

struct MultiCmd : host::Plugin {
  // commandTable describes every command; the catalogue and every Run build it anew.
  explicit MultiCmd(CommandTable (*commandTable)());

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

  std::string HeaderColor(std::string_view message) const;
  std::string SuccessColor(std::string_view message) const;
  std::string FailureColor(std::string_view message) const;
  std::string EntityNameColor(std::string_view message) const;

  // One trace entry: the data (or the error's text) followed by two line breaks, verbatim.
  void debug(std::string_view data, const MaybeError& err = std::nullopt) const;
  void debugBytes(std::string_view data, const MaybeError& err = std::nullopt) const;
  // The message as one trace entry, verbatim.
  void traceLoggerPrintf(std::string_view message) const;

 private:
  CommandTable (*commandTable_)();
};

// "korvane-list" -> "list": every occurrence of "korvane-" removed.
std::string getTrimmedCommand(std::string_view fullCommand);
// "list" -> "korvane-list".
std::string buildFullCommand(std::string_view trimmedCommand);

}  // namespace korvane::shell
