// Standard output on a full device: no command reports success for an output that was lost. Each
// ends with status 1 and one line on standard error naming the failure.
#include <gtest/gtest.h>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

constexpr const char* kFull = "korvane: writing the output failed: No space left on device\n";

TEST(OutputFailure, EveryKindOfOutputOnAFullDevice) {
  SimProcess sim;
  createDirectly(sim, createBody("0", "0", "0",
                                 R"("description":"","label":"web","group_A":"web-v1",)"
                                 R"("group_B":"web-v2","algorithm":"rb","autotransition":false)"));
  PluginHost host(sim);
  // Each command runs where it can write, then on the full device. A create that writes its id runs
  // the second time with a label and groups of its own, so the service accepts it and only the id is
  // lost: that run must not end with status 0 either.
  const struct {
    std::vector<std::string> written;
    std::vector<std::string> lost;  // empty: the same arguments
  } commands[] = {
      {{"korvane-list"}, {}},
      {{"korvane-list", "-q"}, {}},
      {{"korvane-show", "web"}, {}},
      {{"korvane-service-info"}, {}},
      {{"korvane-check-status", "web", "-s", "in_progress"}, {}},
      {{"korvane-create", "api-v1", "api-v2", "-l", "api", "-q"},
       {"korvane-create", "db-v1", "db-v2", "-l", "db", "-q"}},
      {{"korvane-list", "--print-defaults"}, {}},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(::testing::PrintToString(c.written));
    host.setStdout("");
    const ChildResult written = host.run(c.written);
    EXPECT_EQ(written.status, 0) << written.err;
    host.setStdout("/dev/full");
    const ChildResult lost = host.run(c.lost.empty() ? c.written : c.lost);
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.err, kFull);
  }
  // A command that fails anyway still says why its output is missing, after its own usage listing.
  const ChildResult usage = host.run({"korvane-list", "--no-such-option"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err.rfind("flag provided but not defined: -no-such-option\n", 0), 0u) << usage.err;
  ASSERT_GT(usage.err.size(), std::string(kFull).size());
  EXPECT_EQ(usage.err.substr(usage.err.size() - std::string(kFull).size()), kFull);

  // The create on the full device did reach the service: its deployment is there.
  host.setStdout("");
  const ChildResult created = host.run({"korvane-show", "db"});
  EXPECT_EQ(created.status, 0) << created.out;
}

TEST(OutputFailure, ThePlugInRunOnItsOwn) {
  const ChildResult r = runProgram({"/bin/sh", "-c", R"(exec "$0" >/dev/full)", pluginPath()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kFull);
}

}  // namespace
}  // namespace korvane::testing
