// korvane-check-phase and korvane-check-status through the host emulator against the local service.
// The answers that need no wait come first; the waits sit through the plug-in's real 10-second
// polls, so each is a test of its own (ctest runs them side by side) with deployments that the
// service, running 12 times as fast as the wall clock, moves on by themselves.
#include <gtest/gtest.h>

#include <regex>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// A deployment labelled web; durations in seconds of service time.
std::string body(const std::string& rampup, const std::string& test, const std::string& rampdown,
                 bool automatic) {
  return createBody(rampup, test, rampdown,
                    std::string(R"("description":"","label":"web","group_A":"web-v1","group_B":"web-v2",)") +
                        R"("algorithm":"rb","autotransition":)" + (automatic ? "true" : "false"));
}

const std::vector<Served> kOneFetch = {{"GET", kUpdates + "web/", "", 200}};

// The seconds a poll line shows are measured after its fetch, so a loaded machine may print "after
// 11s" for the 10-second poll; the exact texts are pinned by the tests of the check commands on a clock
// of their own. Here each "after <seconds>s:" reads "after Ns:".
std::string anySeconds(const std::string& out) {
  static const std::regex seconds("after [0-9]+s:");
  return std::regex_replace(out, seconds, "after Ns:");
}

std::string waiting(const std::string& time, const std::string& id, const std::string& from,
                    const std::string& to) {
  return "Waiting " + time + " for deployment (" + id + ") to transition from current phase (" + from +
         ") to phase (" + to + ")\n";
}

TEST(CheckE2e, AnswersWithoutWaiting) {
  SimProcess sim;
  PluginHost host(sim);
  const std::string id = createDirectly(sim, body("0", "0", "0", false));
  ASSERT_FALSE(id.empty());
  const auto step = [&](int from) {
    const std::string spec = R"({"from_phase":)" + std::to_string(from) + R"(,"to_phase":)" +
                             std::to_string(from + 1) + R"(,"step_type":"fast-forward"})";
    ASSERT_EQ(sim.request("PUT", kUpdates + id + "/action/step/", spec).status, 200);
    sim.clearRequests();
  };
  struct Row {
    std::vector<std::string> args;
    std::string out;  // after the opening line, which -q leaves out
    int status;
  };
  const auto check = [&](const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(::testing::PrintToString(row.args));
      const ChildResult r = host.run(row.args);
      const bool quiet = std::find(row.args.begin(), row.args.end(), "-q") != row.args.end();
      EXPECT_EQ(r.out, (quiet ? "" : indicator(row.args[0].substr(8))) + row.out);
      EXPECT_EQ(r.status, row.status);
      EXPECT_EQ(takeServed(sim), kOneFetch);
    }
  };

  step(0);
  check({
      {{"korvane-check-phase", "web"}, "Already in expected phase (Rampup)\n\n", 0},
      {{"korvane-check-phase", "web", "-q"}, "", 0},
      {{"korvane-check-phase", "web", "-p", "final", "-w", "0s"},
       waiting("0", id, "Rampup", "Final") + "Error waiting for deployment (" + id +
           ") in phase (Rampup) to reach phase (Final), timeout of 0 reached\n\n",
       1},
      {{"korvane-check-status", "web"}, "in_progress\n", 0},
      {{"korvane-check-status", "web", "-s", "in_progress", "-w", "1m"}, "in_progress\n", 0},
      {{"korvane-check-status", "web", "--status", "completed"}, "in_progress\nFAILED: in_progress\n", 1},
      {{"korvane-check-status", "web", "-s", "paused", "-q"}, "in_progress\nFAILED: in_progress\n", 1},
  });
  step(1);
  check({
      {{"korvane-check-phase", "web", "-p", "rampup"},
       "Current phase (Test) after desired phase (Rampup)\n\n",
       0},
  });
  ASSERT_EQ(sim.request("PUT", kUpdates + id + "/action/pause/").status, 200);
  sim.clearRequests();
  check({{{"korvane-check-status", "web", "-s", "paused", "-q"}, "paused\n", 0}});

  // Refused before any request.
  const ChildResult initial = host.run({"korvane-check-phase", "web", "-p", "initial"});
  EXPECT_EQ(initial.status, 1);
  EXPECT_EQ(initial.out, indicator("check-phase") +
                             "Error checking phase for deployment (web): phase must be one of (rampup, test, "
                             "rampdown, final)\n\n");
  EXPECT_TRUE(takeServed(sim).empty());
}

TEST(CheckE2e, PhaseReachedAfterTwoPolls) {
  SimProcess sim({"--speed", "12"});
  PluginHost host(sim);
  // Rampup lasts 15 s of wall time: the poll at 10 s finds Rampup, the one at 20 s Test.
  const std::string id = createDirectly(sim, body("180", "3600", "3600", true));
  const ChildResult r = host.run({"korvane-check-phase", "web", "-p", "test", "-w", "45s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(anySeconds(r.out),
            indicator("check-phase") + waiting("45s", id, "Rampup", "Test") +
                "Refreshed deployment after Ns: current phase = Rampup, phase to wait for = Test\n"
                "Refreshed deployment after Ns: current phase = Test, phase to wait for = Test\n"
                "Reached expected phase (Test) for deployment (web)\n");
  EXPECT_EQ(takeServed(sim).size(), 3u);
}

TEST(CheckE2e, PhaseJumpedPastTimesOut) {
  SimProcess sim({"--speed", "12"});
  PluginHost host(sim);
  // Test lasts from 5 s to 6 s of wall time, between the first fetch and the first poll.
  const std::string id = createDirectly(sim, body("60", "12", "36000", true));
  const ChildResult r = host.run({"korvane-check-phase", "web", "-p", "test", "-w", "15s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(anySeconds(r.out),
            indicator("check-phase") + waiting("15s", id, "Rampup", "Test") +
                "Refreshed deployment after Ns: current phase = Rampdown, phase to wait for = Test\n"
                "Error waiting for deployment (" +
                id + ") in phase (Rampup) to reach phase (Test), timeout of 15s reached\n\n");
}

TEST(CheckE2e, PollLosesTheConnection) {
  SimProcess sim({"--fault", "drop-connection", "--fault-path", "^GET .*/update/web/$", "--fault-skip", "1"});
  PluginHost host(sim);
  const std::string id = createDirectly(sim, body("0", "0", "0", false));
  const ChildResult r = host.run({"korvane-check-phase", "web", "-p", "test", "-w", "1h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("check-phase") + waiting("1h0m0s", id, "Initial", "Test") +
                       "FAILED\nError checking phase for deployment (web): Get \"" + sim.endpoint() +
                       kUpdates + "web/\": EOF\n");
  EXPECT_EQ(takeServed(sim),
            (std::vector<Served>{{"GET", kUpdates + "web/", "", 200}, {"GET", kUpdates + "web/", "", 500}}));
}

TEST(CheckE2e, StatusRolledBackAfterAPoll) {
  SimProcess sim({"--speed", "12", "--rollback-seconds", "60"});
  PluginHost host(sim);
  // Rolling back takes 5 s of wall time; the user waits in the form the allowed values show.
  const std::string id = createDirectly(sim, body("0", "0", "0", false));
  ASSERT_EQ(sim.request("PUT", kUpdates + id + "/action/abort/", R"({"from_phase":0})").status, 200);
  const ChildResult r = host.run({"korvane-check-status", "web", "-s", "rolled_back", "-w", "30s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(anySeconds(r.out),
            indicator("check-status") +
                "rolling back\n"
                "Refreshed deployment after Ns: current status = rolled back, status to wait for = "
                "rolled_back\n\n"
                "Reached expected status (rolled back) for deployment (web)\n");
}

TEST(CheckE2e, StatusTimesOut) {
  SimProcess sim;
  PluginHost host(sim);
  const std::string id = createDirectly(sim, body("0", "0", "0", false));
  // The poll at 10 s has 8 s to come back before the wait ends; the next poll would be at 20 s.
  const ChildResult r = host.run({"korvane-check-status", "web", "-s", "completed", "-w", "18s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(anySeconds(r.out),
            indicator("check-status") +
                "in_progress\n"
                "Refreshed deployment after Ns: current status = in_progress, status to wait for = "
                "completed\n\n"
                "Error waiting for deployment (" +
                id + ") in status (in_progress) to reach status (completed), timeout of 18s reached\n\n");
}

}  // namespace
}  // namespace korvane::testing
