#pragma once
// The body of the create request, built from the create command's option values.
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "model/records.h"

namespace korvane::commands {

// The create command's option values, as typed.
struct CreateOptions {
  std::string rampup;
  std::string test;
  std::string rampdown;
  std::string label;
  std::string description;
  std::string algorithm;
  bool manual = false;
};

// Whole seconds of a duration option's value ("300", "5m", "1.5h"), or the conversion's error.
using SecondsOf = Result<std::int64_t> (*)(std::string_view text);

// The request moving traffic from groupA to groupB. The durations are checked in the order rampup,
// test, rampdown, then the algorithm; the first failure is returned:
//   "Flag --rampup: <conversion error>\n" (likewise --test, --rampdown); a value whose seconds do
//   not fit a PhaseDuration gets "Flag --<name>: Invalid duration <value>\n" rather than being
//   sent cut short;
//   "Error checking algorithm value: algorithm must be one of (rb, rorb)\n" (translated) unless the
//   algorithm is exactly "rb" or "rorb".
// Zero and negative durations pass as they are; the service decides about them.
Result<model::CmdBegin> buildCmdBegin(const std::string& groupA, const std::string& groupB,
                                      const CreateOptions& options, SecondsOf secondsOf);

}  // namespace korvane::commands
