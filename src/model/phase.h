#pragma once
// The phases a deployment moves through, in the order of time: Initial, Rampup, Test, Rampdown,
// Final (values 0 to 4).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace korvane::model {

struct Phase {
  std::int64_t value = 0;

  constexpr Phase() = default;
  constexpr Phase(std::int64_t v) : value(v) {}  // NOLINT: a phase is its number

  // The phase's name; a value outside 0 to 4 (a phase this client does not know) prints as its
  // number.
  std::string String() const;
  // True when this phase comes before otherPhase.
  constexpr bool Before(Phase otherPhase) const { return value < otherPhase.value; }
  constexpr bool Equal(Phase otherPhase) const { return value == otherPhase.value; }
  constexpr bool operator==(const Phase&) const = default;
};

inline constexpr Phase PhaseInitial{0};
inline constexpr Phase PhaseRampup{1};
inline constexpr Phase PhaseTest{2};
inline constexpr Phase PhaseRampdown{3};
inline constexpr Phase PhaseFinal{4};

// The phase names; index = value.
inline constexpr std::array<std::string_view, 5> phases = {"Initial", "Rampup", "Test", "Rampdown", "Final"};

// The phase named by the text, its first letter in either case ("test" or "Test"; not "TEST").
// Otherwise phase 0 and "Could not parse phase string (<text>), expected to be one of (Initial,
// Rampup, Test, Rampdown, Final)".
Result<Phase> ParsePhase(std::string_view phaseAsStringParam);

// The phases a user may wait for, as typed: rampup, test, rampdown, final.
std::vector<std::string> phaseValuesAllowed();

}  // namespace korvane::model
