// A list long enough to be read in several parts while it arrives, on a thread of its own. Run by
// the ThreadSanitizer build too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// Traced to a file (when the answer is received whole first) it prints what it prints untraced; a
// name given again keeps the place where it first came, and one whose last value is null has no row.
TEST(ResponsePath, ALongListReadsTheSameWhileItArrivesAndWhole) {
  TempDir dir;
  std::string body = "{" + manyListMembers(600);
  body += R"(,"d5":{"_id":"d5","label":"again","status":"PAUSED"},"d7":null})";
  const std::string file = dir.file("long.json");
  std::ofstream(file, std::ios::binary) << body;
  SimProcess sim({"--list-body", file});
  PluginHost host(sim);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"korvane-list"}, std::vector<std::string>{"korvane-list", "-q"}}) {
    const ChildResult streamed = host.run(command);
    const ChildResult whole = host.run(command, {"CF_TRACE=" + dir.file("trace.log")});
    EXPECT_EQ(streamed.status, 0) << streamed.out;
    EXPECT_EQ(whole.out, streamed.out);
    EXPECT_EQ(std::count(streamed.out.begin(), streamed.out.end(), '\n'),
              command.size() == 1 ? 599 + 4 : 599);  // the indicator, "OK", a blank line, the header
    EXPECT_EQ(streamed.out.find("l7 "), std::string::npos);
    EXPECT_LT(streamed.out.find("d4"), streamed.out.find("d5"));
    EXPECT_LT(streamed.out.find("d5"), streamed.out.find("d6"));
  }
  EXPECT_NE(host.run({"korvane-list"}).out.find("\nagain "), std::string::npos);
}

}  // namespace
}  // namespace korvane::testing
