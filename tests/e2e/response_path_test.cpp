// The response path end to end, through the host emulator and the local service: answers whose text
// is broken the way services in other languages break it, and answers past their size limit.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// A list answer of two summaries; label and description of the first are given as written.
std::string listBody(const std::string& label, const std::string& description) {
  return R"({"d1":{"_id":"d1","label":")" + label + R"(","description":")" + description +
         R"(","status":"PAUSED","current_phase":2,"group_A":{"label":"web-v1","current_size":2},)"
         R"("group_B":{"label":"web-v2","current_size":2},"backends":{"type":"CF"}},)"
         R"("d2":{"_id":"d2","label":"api","description":"ok","status":"COMPLETED","current_phase":4}})";
}

// korvane-list against a service that answers every list request with body.
ChildResult listOf(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string file = dir.file(name);
  std::ofstream(file, std::ios::binary) << body;
  SimProcess sim({"--list-body", file});
  return PluginHost(sim).run({"korvane-list"});
}

TEST(ResponsePath, BrokenTextInTheListShowsAsReplacementCharacters) {
  TempDir dir;
  // A cut emoji escaped on its own (as JavaScript and Java write it) and a byte that is not UTF-8:
  // the table is the one of the same list with U+FFFD in their places.
  const ChildResult broken = listOf(dir, "broken.json", listBody("web\\ud83d-\xFF", "cut \\ud83d\xC0"));
  const ChildResult clean =
      listOf(dir, "clean.json", listBody("web\xEF\xBF\xBD-\xEF\xBF\xBD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"));
  EXPECT_EQ(broken.status, 0) << broken.out;
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(broken.out, clean.out);
  EXPECT_NE(broken.out.find("\nweb\xEF\xBF\xBD-\xEF\xBF\xBD "), std::string::npos) << broken.out;
}

TEST(ResponsePath, AnAnswerPastItsLimitFailsWithNoPartialOutput) {
  SimProcess sim;
  // A deployment whose answer is larger than the 1 MiB a single deployment may take.
  const std::string id = createDirectly(
      sim, createBody("300", "900", "300",
                      R"("description":")" + std::string(1100000, 'd') +
                          R"(","label":"big","group_A":"web-v1","group_B":"web-v2","algorithm":"rb",)"
                          R"("autotransition":false)"));
  ASSERT_NE(id, "");
  const ChildResult show = PluginHost(sim).run({"korvane-show", "big"});
  EXPECT_EQ(show.status, 1);
  EXPECT_EQ(show.out, indicator("show") + "Showing status for deployment big / space " + kSpaceGuid +
                          "...\nFAILED\nError reading response body: response body larger than "
                          "1048576 bytes\n");
  // In the list of the same space the deployment is an entry past the same limit: the list is read
  // while it arrives, one entry at a time, and an entry is held whole.
  const ChildResult list = PluginHost(sim).run({"korvane-list", "-q"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out,
            "FAILED\nError reading response body: an entry of the list is larger than 1048576 bytes\n");
}

}  // namespace
}  // namespace korvane::testing
