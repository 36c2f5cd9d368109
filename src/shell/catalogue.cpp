#include "shell/catalogue.h"

#include <string>

#include "shell/multi_cmd.h"
#include "text/decimal.h"

// KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR and KORVANE_BUILD_NUMBER come from the build (the
// project version in CMakeLists.txt).

namespace korvane::shell {
namespace {

// Continuation lines of the multi-line option descriptions line up under the first line.
const std::string kIndent(39, ' ');

using Options = std::map<std::string, std::string>;

// The options every command shares, as the catalogue describes them.
Options sharedOptions() {
  return {
      {"-verbose, -v",
       "Show REST communication with service as it is performed. Defaults to value of CF_TRACE "
       "environment variable."},
      {"-service-endpoint",
       "Override $CF_KORVANE_ENDPOINT with scheme://hostname:port of the korvane service."},
      {"-timeout, -to TIME",
       "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'."},
  };
}

// "-name, -s PLACEHOLDER" and the help lines, the default named on a last line when the option says so.
void describe(Options& options, const OptionDescriptor& option) {
  std::string names = "-" + std::string(option.name) + ", -" + std::string(option.shorthand);
  if (!option.placeholder.empty()) names += " " + std::string(option.placeholder);
  std::string text;
  for (const char c : option.help) {
    text += c;
    if (c == '\n') text += kIndent;
  }
  if (option.helpNamesDefault) {
    text += "\n" + kIndent + "(If not specified, " + std::string(option.defaultValue) + " will be used.)";
  }
  options.emplace(std::move(names), std::move(text));
}

host::Command entry(const CommandDescriptor& command) {
  Options options = sharedOptions();
  for (const OptionDescriptor& option : command.options) describe(options, option);
  return host::Command{buildFullCommand(command.word), "", std::string(command.help),
                       host::CommandUsage{std::string(command.usage), std::move(options)}};
}

}  // namespace

std::int64_t buildNumberFromText(std::string_view text) {
  return text::parseDecimalInteger(text).value_or(999998);
}

std::int64_t getBuildNumberAsInt() {
  return buildNumberFromText(KORVANE_BUILD_NUMBER);
}

host::PluginMetadata buildCatalogue(const CommandTable& commands) {
  host::PluginMetadata metadata;
  metadata.Name = "korvane";
  metadata.Version = {KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR, getBuildNumberAsInt()};
  metadata.MinCliVersion = {0, 0, 0};
  for (const CommandDescriptor& command : commands) metadata.Commands.push_back(entry(command));
  return metadata;
}

host::PluginMetadata MultiCmd::GetMetadata() {
  return buildCatalogue(commandTable_());
}

}  // namespace korvane::shell
