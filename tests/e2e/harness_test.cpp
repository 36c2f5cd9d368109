// The end-to-end harness itself: the plug-in reaches the local service through the host emulator,
// and the service's journal shows what it received.
#include <gtest/gtest.h>

#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// The version handed to the service at start must come back in the plug-in's output, which ties
// the printed text to this service's answer.
TEST(E2eHarness, ThePluginReachesTheServiceAndTheJournalShowsTheRequest) {
  SimProcess sim({"--info-version", "7.7.7"});
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-service-info"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The first line, which names the command, is dropped, so the comparison starts at "OK".
  EXPECT_EQ(afterFirstLine(r.out), "OK\n\nservice endpoint: " + sim.endpoint() +
                                       "\nserver version: 7.7.7\nUI endpoint: " + sim.pageUrl() +
                                       "\nbackends:\n   local\n");
  const auto received = sim.requests();
  // A fatal check: indexing the first entry of an empty journal would be undefined behaviour.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/v1/info/");
  EXPECT_EQ(received[0].body, "");
  EXPECT_EQ(received[0].status, 200);
}

// Talks to the service without the plug-in. The GET finds the deployment by the label "web" that
// the POST's body set.
TEST(E2eHarness, DirectRequestsSetUpDeploymentsAndAreJournalled) {
  SimProcess sim;
  const std::string body =
      R"({"phases":[{"desired_duration":60,"id":1},{"desired_duration":60,"id":2},)"
      R"({"desired_duration":60,"id":3}],"description":"","label":"web","group_A":"web-v1",)"
      R"("group_B":"web-v2","algorithm":"rb","autotransition":false})";
  const SimAnswer created = sim.request("POST", std::string("/v1/") + kSpaceGuid + "/update/", body);
  EXPECT_EQ(created.status, 201) << created.body;
  const SimAnswer found = sim.request("GET", std::string("/v1/") + kSpaceGuid + "/update/web/");
  EXPECT_EQ(found.status, 200) << found.body;
  const auto received = sim.requests();
  // One entry for each request above, in the order sent; reading the journal adds none.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].method, "POST");
  // Compared as text, so the journal must keep the body exactly as sent, key order included.
  EXPECT_EQ(received[0].body, body);
  EXPECT_EQ(received[0].status, 201);
  sim.clearRequests();
  EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace korvane::testing
