#include "fixture_streams.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane::testing {

std::string fixturePath(const std::string& file) {
  return std::string(KORVANE_SOURCE_DIR) + "/../shared/fixtures/host-rpc/" + file;
}

std::vector<std::string> fixtureScenarios() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixturePath(""))) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = ".json";
    if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string fixtureBytes(const std::string& file) {
  std::ifstream in(fixturePath(file), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace korvane::testing
