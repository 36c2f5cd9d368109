// A traced check-phase wait whose last poll is answered only after the wait has ended: the poll is
// dropped in silence, so the output ends with the time-out message (no REQUEST or RESPONSE of that
// poll before or after it) and the exit status is the time-out's. Run by the ThreadSanitizer build
// too.
#include <gtest/gtest.h>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(TracedWait, APollAnsweredAfterTheDeadlineLeavesNoTrace) {
  // The poll 10 s into a 12 s wait is answered at 15 s.
  SimProcess sim({"--fault", "delay=5000", "--fault-path", "^GET .*/update/web/$", "--fault-skip", "1"});
  PluginHost host(sim);
  const std::string id = createDirectly(
      sim, createBody("0", "0", "0",
                      R"("description":"","label":"web","group_A":"web-v1","group_B":"web-v2",)"
                      R"("algorithm":"rb","autotransition":false)"));
  const ChildResult r =
      host.run({"korvane-check-phase", "web", "-p", "test", "-w", "12s"}, {"CF_TRACE=true"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string waiting =
      "Waiting 12s for deployment (" + id + ") to transition from current phase (Initial) to phase (Test)\n";
  const std::string timeout = "Error waiting for deployment (" + id +
                              ") in phase (Initial) to reach phase (Test), timeout of 12s reached\n\n";
  EXPECT_NE(r.out.find(waiting), std::string::npos) << r.out;
  ASSERT_GE(r.out.size(), timeout.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - timeout.size()), timeout) << r.out;
  // Only the first fetch, before the wait, shows in the trace.
  EXPECT_EQ(count(r.out, "REQUEST: ["), 1u) << r.out;
  EXPECT_EQ(count(r.out, "RESPONSE: ["), 1u) << r.out;
  EXPECT_LT(r.out.find("RESPONSE: ["), r.out.find(waiting));
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace korvane::testing
