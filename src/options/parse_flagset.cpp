/*
 * Turns one invocation into ParsedOptions or an error text. Options are declared first, with
 * defaults taken from the configuration, the endpoint lookup and the startup values; then the
 * command line is parsed, and the flags decide the trace, the defaults listing and the time limit.
 * The order matters: the locale is installed before the T messages are built, and the trace is
 * switched before the wait limit is traced. Each return sends a limit through the guard, while a
 * path that ends in exitProcess sends none, since no destructors run there.
 */
#include "options/parse_flagset.h"

#include <chrono>

#include "config/config.h"
#include "config/endpoint.h"
#include "i18n/i18n.h"
#include "option_parser/check_arguments.h"
#include "options/startup_values.h"
#include "output/exit.h"
#include "output/streams.h"
#include "output/trace.h"
#include "render/progress.h"

namespace korvane::options {
namespace {

using namespace std::chrono_literals;

// Sends the default limit on the way out unless a limit has been sent already, so that Run always
// receives exactly one.
class TimeLimitGuard {
 public:
  explicit TimeLimitGuard(threads::HandOver<Duration>& channel) : channel_(channel) {}
  ~TimeLimitGuard() {
    if (!sent_) send(kDefaultTimeout);
  }
  TimeLimitGuard(const TimeLimitGuard&) = delete;
  TimeLimitGuard& operator=(const TimeLimitGuard&) = delete;

  // The flag is set before the channel is used, so a send that throws is not repeated by the
  // destructor. An explicit send does not check the flag, so it may happen only once.
  void send(Duration limit) {
    sent_ = true;
    channel_.send(limit);
  }

 private:
  threads::HandOver<Duration>& channel_;
  bool sent_ = false;
};

Result<ParsedOptions> failure(std::string text) {
  return {{}, Error(std::move(text))};
}

// The limit plus ten seconds, kept within the range of a duration.
Duration plusTenSeconds(Duration wait) {
  constexpr Duration ten = 10s;
  // Compared before adding, since the sum could overflow: 1m50s gives 2m, while a wait within ten
  // seconds of the maximum gives the maximum.
  if (wait > Duration::max() - ten) return Duration::max();
  return wait + ten;
}

// Declares the command's own options, each long name immediately followed by its shorthand.
void declare(option_parser::FlagSet& flagSet, const shell::OptionDescriptor& option) {
  const std::string name(option.name);
  // A makeUsage function wins over the fixed usage text. It runs during declaration, which
  // parseFlagset does before it installs the locale.
  const std::string usage = option.makeUsage ? option.makeUsage() : std::string(option.usage);
  if (option.kind == shell::OptionDescriptor::Kind::Bool) {
    // Only the exact text "true" makes a switch default to on; "1" or an empty default means off.
    flagSet.BoolVar(name, option.defaultValue == "true", usage);
  } else {
    flagSet.StringVar(name, std::string(option.defaultValue), usage);
  }
  const std::string shorthandUsage(option.shorthandUsage);
  flagSet.Shorthand(std::string(option.shorthand), name, shorthandUsage.empty() ? nullptr : &shorthandUsage);
}

}  // namespace

Result<ParsedOptions> parseFlagset(shell::MultiCmd& cmd, const shell::CommandDescriptor& command) {
  TimeLimitGuard timeLimit(*cmd.timeoutChannel);
  ParsedOptions parsed;
  parsed.flags = option_parser::FlagSet(std::string(command.word));
  option_parser::FlagSet& flagSet = parsed.flags;
  for (const shell::OptionDescriptor& option : command.options) declare(flagSet, option);
  const int n = command.positionalArgs;

  auto configJson = config::GetCFConfigJson();
  if (configJson.err) return failure(i18n::myT("{{.Err}}", {{"Err", *configJson.err}}));

  auto [locale, localeWarning] = i18n::getSupportedLocale(configJson.value.Locale);
  parsed.locale = locale;
  i18n::setT(i18n::initWithLocale(locale));

  flagSet.BoolVar("verbose", getDebugFlagDefault(),
                  "show REST communication with service as it is performed. Defaults to value of CF_TRACE "
                  "environment variable.");
  flagSet.Shorthand("v", "verbose");

  auto endpoint = config::getCalculatedServiceEndpoint(config::ServiceEndpointEnvVarName(), cmd.apiEndpoint);
  if (endpoint.err) {
    output::writeStdout("Error getting service endpoint: " + endpoint.err->text() + "\n");
    output::exitProcess(1);
  }
  flagSet.StringVar("service-endpoint", endpoint.value, serviceEndpointHelp());
  flagSet.DurationVar(
      "timeout", kDefaultTimeout,
      "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.");
  flagSet.Shorthand("to", "timeout");
  flagSet.BoolVar("print-defaults", false,
                  "print the default flag values and exit without executing the command");
  flagSet.Shorthand("pd", "print-defaults");

  const std::string usage(command.usage);

  const auto& args = cmd.args;
  // The first entry is not a positional argument, hence the extra one: with n = 2 at least three
  // entries are needed, and the options start at args[3].
  if (args.size() < static_cast<size_t>(n) + 1) {
    return failure(
        i18n::T("Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n",
                {{"Args", n}, {"Usage", usage}}));
  }
  const std::vector<std::string> optionArgs(args.begin() + n + 1, args.end());
  if (MaybeError err = flagSet.Parse(optionArgs)) {
    return failure(i18n::T("Error parsing command line: {{.Err}}\n\nUsage:\n{{.Usage}}\n",
                           {{"Err", *err}, {"Usage", usage}}));
  }
  parsed.serviceEndpoint = flagSet.GetString("service-endpoint");

  handleDebugTrace(*cmd.ui, flagSet.GetBool("verbose"));

  if (!flagSet.Args().empty()) {
    return failure(
        i18n::T("Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n{{.Usage}}\n",
                {{"Usage", usage}}));
  }

  // Answered before the option values and the target space are checked, so the listing needs
  // neither; the positional arguments are still required.
  if (flagSet.GetBool("print-defaults")) {
    output::writeStdout(flagSet.DefaultsListing());
    output::exitProcess(0);
  }
  option_parser::checkArguments(flagSet);

  if (command.needsSpace) {
    parsed.spaceGuid = configJson.value.SpaceFields.Guid;
    parsed.spaceName = configJson.value.SpaceFields.Name;
    if (parsed.spaceGuid.empty() || parsed.spaceName.empty()) return failure("You must log in to Nubivex.");
  } else {
    // Only the returned field is emptied; the translation installed above stays in use for later
    // messages.
    parsed.locale.clear();
  }

  Duration limit = flagSet.GetDuration("timeout");
  // Lookup gives null for a command without a wait option, and an empty value counts as not given.
  // A given wait replaces the timeout even when both were typed: a timeout of 5s with a wait of 2m
  // yields 130 seconds.
  const option_parser::Flag* wait = flagSet.Lookup("wait");
  if (wait && !wait->valueText().empty()) {
    auto waitDuration = time::parseDuration(wait->valueText());
    if (waitDuration.err) {
      return failure(
          i18n::T("Error trying to parse command line, could not parse wait '{{.Flag}}' as a duration "
                  "(eg. 1s, 2m, 1.5h, 1h30m, etc..): {{.Err}}\n",
                  {{"Flag", wait->valueText()}, {"Err", *waitDuration.err}}));
    }
    limit = plusTenSeconds(waitDuration.value);
    output::trace::write("setting timeout = " + time::durationText(limit) +
                         ", with wait = " + time::durationText(waitDuration.value) + "\n");
  }
  timeLimit.send(limit);

  if (!flagSet.GetBool("quiet")) {
    // The locale warning is held until here so that quiet suppresses it together with the opening
    // line.
    if (!localeWarning.empty()) output::writeStdout(localeWarning + "\n");
    render::RenderCommandIndicator(
        *cmd.ui,
        i18n::T("Performing {{.Command}} command", {{"Command", shell::buildFullCommand(command.word)}}),
        {cmd.orgName, parsed.spaceName, cmd.userName});
  }

  parsed.positional.assign(args.begin() + 1, args.begin() + n + 1);
  return {std::move(parsed), std::nullopt};
}

}  // namespace korvane::options
