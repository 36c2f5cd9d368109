#pragma once
// The golden transcripts of real host exchanges: names and raw bytes of each direction.
#include <string>
#include <vector>

namespace korvane::testing {

// Scenario names ("01-api-endpoint", ...) of every transcript, sorted.
std::vector<std::string> fixtureScenarios();
std::string fixturePath(const std::string& file);
std::string fixtureBytes(const std::string& file);

}  // namespace korvane::testing
