/*
 * Sets an environment variable to each text in a table, or leaves it unset, and checks which of
 * them GetDefaultDebugValue reads as true.
 */
#include "option_parser/debug_default.h"

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace korvane::option_parser {
namespace {

TEST(GetDefaultDebugValue, ReadsTheVariableAsABoolean) {
  // Spelling counts: "tRuE" and " true" with its leading space read as false.
  const std::pair<const char*, bool> cases[] = {
      {nullptr, false}, {"", false},
      {"1", true},      {"t", true},
      {"T", true},      {"TRUE", true},
      {"true", true},   {"True", true},
      {"0", false},     {"false", false},
      {"yes", false},   {"tRuE", false},
      {" true", false}, {"/tmp/trace.log", false},
  };
  for (const auto& [value, expected] : cases) {
    korvane::testing::ScopedEnv env("KORVANE_TEST_TRACE", value);
    EXPECT_EQ(GetDefaultDebugValue("KORVANE_TEST_TRACE"), expected) << (value ? value : "(unset)");
  }
}

}  // namespace
}  // namespace korvane::option_parser
