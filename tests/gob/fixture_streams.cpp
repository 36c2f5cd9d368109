#include "fixture_streams.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace korvane::testing {

std::string fixturePath(const std::string& file) {
  return std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/host-rpc/" + file;
}

// Runs while the parameterised tests are being listed, before any test: a missing folder must not
// throw here (that would abort the whole executable), so it gives no scenario and says why; the count
// check in the fixture tests then fails.
std::vector<std::string> fixtureScenarios() {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(fixturePath(""), error);
  if (error) {
    std::fprintf(stderr, "host transcripts missing: %s: %s\n", fixturePath("").c_str(),
                 error.message().c_str());
    return names;
  }
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = ".json";
    if (name.size() > suffix.size() && name.ends_with(suffix))
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string fixtureBytes(const std::string& file) {
  std::ifstream in(fixturePath(file), std::ios::binary);
  if (!in) throw std::runtime_error("host transcript missing: " + fixturePath(file));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace korvane::testing
