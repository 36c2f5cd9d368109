#include "model/phase.h"

namespace korvane::model {

std::string Phase::String() const {
  if (value >= 0 && value < static_cast<std::int64_t>(phases.size())) {
    return std::string(phases[static_cast<std::size_t>(value)]);
  }
  return std::to_string(value);
}

Result<Phase> ParsePhase(std::string_view phaseAsStringParam) {
  // Title case only changes the first letter of each word, and no phase name has more than one
  // word, so a name matches when the text equals it up to the case of its first letter.
  const std::string_view text = phaseAsStringParam;
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const std::string_view name = phases[i];
    if (text.size() == name.size() && !text.empty() && text.substr(1) == name.substr(1) &&
        (text[0] == name[0] || text[0] == name[0] - 'A' + 'a')) {
      return {Phase(static_cast<std::int64_t>(i)), std::nullopt};
    }
  }
  std::string names;
  for (const auto name : phases) {
    if (!names.empty()) {
      names += ", ";
    }
    names += name;
  }
  return {Phase(0), Error("Could not parse phase string (" + std::string(text) +
                          "), expected to be one of (" + names + ")")};
}

std::vector<std::string> phaseValuesAllowed() {
  return {"rampup", "test", "rampdown", "final"};
}

}  // namespace korvane::model
