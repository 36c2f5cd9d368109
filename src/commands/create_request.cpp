/*
 * Turns the option texts of the create command into the request body, stopping at the first value
 * that fails. Durations go through the caller's converter and a range check, then the algorithm is
 * parsed, and the remaining fields are filled last. A failure returns an empty request beside its
 * error.
 */
#include "commands/create_request.h"

#include <limits>
#include <optional>

#include "i18n/i18n.h"
#include "model/algorithm.h"
#include "text/join.h"

namespace korvane::commands {
namespace {

// The duration option's value in seconds, or the error naming the option.
Result<model::PhaseDuration> phaseDuration(std::string_view optionName, const std::string& value,
                                           SecondsOf secondsOf) {
  const auto seconds = secondsOf(value);
  const std::string prefix = "Flag --" + std::string(optionName) + ": ";
  if (seconds.err) {
    return {0, Error(prefix + seconds.err->text() + "\n")};
  }
  // Compared while the value is still 64 bits wide: after the cast below, an out-of-range value
  // could no longer be recognised.
  if (seconds.value < std::numeric_limits<model::PhaseDuration>::min() ||
      seconds.value > std::numeric_limits<model::PhaseDuration>::max()) {
    return {0, Error(prefix + "Invalid duration " + value + "\n")};
  }
  return {static_cast<model::PhaseDuration>(seconds.value), std::nullopt};
}

}  // namespace

Result<model::CmdBegin> buildCmdBegin(const std::string& groupA, const std::string& groupB,
                                      const CreateOptions& options, SecondsOf secondsOf) {
  model::CmdBegin request;
  // The rows follow the order of request.Phases: index 0 is rampup, 1 is test, 2 is rampdown. The
  // loop is bounded by Phases.size(), so a phase added there needs a row here.
  const std::pair<std::string_view, const std::string*> durations[] = {
      {"rampup", &options.rampup}, {"test", &options.test}, {"rampdown", &options.rampdown}};
  for (size_t i = 0; i < request.Phases.size(); ++i) {
    auto seconds = phaseDuration(durations[i].first, *durations[i].second, secondsOf);
    if (seconds.err) {
      return {{}, seconds.err};
    }
    request.Phases[i].DesiredDuration = seconds.value;
  }
  auto algorithm = model::ParseAlgorithm(options.algorithm);
  if (algorithm.err) {
    return {{},
            Error(i18n::T("Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n",
                          {{"AllowedValues", text::joinTexts(model::Algorithms, ", ")}}))};
  }
  request.Description = options.description;
  request.Label = options.label;
  request.GroupA = groupA;
  request.GroupB = groupB;
  request.Algorithm = algorithm.value;
  request.AutoTransition = !options.manual;
  return {request, std::nullopt};
}

}  // namespace korvane::commands
