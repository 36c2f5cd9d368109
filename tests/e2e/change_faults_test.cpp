// The commands that change a deployment when the service misbehaves: a 500 whose body carries no
// message, an HTML page in place of an error record, a connection dropped without an answer. Each
// command prints "FAILED" and the text it got, and ends with status 1.
#include <gtest/gtest.h>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// Zero durations with autotransition off keep the new deployment in phase 0 until a command moves
// it, which is why the advance and rollback tests below expect "from_phase":0 in the bodies sent.
const std::string kManual =
    createBody("0", "0", "0",
               R"("description":"","label":"web","group_A":"web-v1","group_B":"web-v2",)"
               R"("algorithm":"rb","autotransition":false)");

// A service that injects the fault into the requests matching pathPattern ("METHOD /raw/path").
std::vector<std::string> faulty(const std::string& kind, const std::string& pathPattern) {
  return {"--fault", kind, "--fault-path", pathPattern};
}

// The error text and line break for the service's HTML 404 page, which prints as its lines.
std::string htmlPageError(const std::string& endpoint) {
  return "Unexpected response using service endpoint (" + endpoint +
         "), error code = 404, message = <!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
         "\n<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>"
         "\n (headers = Keep-Alive: timeout=5, max=5)\n";
}

TEST(ChangeFaults, CreateGetsA500WithoutMessage) {
  // Every POST fails here, so createDirectly could not set anything up in this service; the
  // command's own create is the request under test.
  SimProcess sim(faulty("500-status-text-only", "^POST "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-create", "web-v1", "web-v2", "-l", "web"});
  EXPECT_EQ(r.status, 1);
  // The "Creating" line is out before the answer arrives. The error text is empty, so only its
  // line break follows "FAILED".
  EXPECT_EQ(r.out,
            indicator("create") +
                "Creating deployment from web-v1 to web-v2 in space space-guid-1, algorithm is 'rb'...\n"
                "FAILED\n\n");
  // With no durations on the command line the request carries 300, 900 and 300 and turns
  // autotransition on, unlike kManual.
  const std::string body =
      createBody("300", "900", "300",
                 R"("description":"","label":"web","group_A":"web-v1","group_B":"web-v2",)"
                 R"("algorithm":"rb","autotransition":true)");
  EXPECT_EQ(takeServed(sim), (std::vector<Served>{{"POST", kUpdates, body, 500}}));
}

TEST(ChangeFaults, AdvanceGetsAnHtmlPage) {
  SimProcess sim(faulty("html404", "^PUT .*/action/step/$"));
  PluginHost host(sim);
  // The id is kept because the command is given the label but sends its PUT to the id.
  // createDirectly also clears the request log, so takeServed below sees the command's requests
  // alone.
  const std::string id = createDirectly(sim, kManual);
  const ChildResult r = host.run({"korvane-advance", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("advance") + actionLine("Advancing", "web") + "FAILED\n" +
                       htmlPageError(sim.endpoint()));
  // The lookup by label comes first and supplies the id and the current phase; the step then asks
  // for the next one, 0 to 1. Comparing the whole list also shows that the failed PUT is not sent
  // again.
  EXPECT_EQ(takeServed(sim),
            (std::vector<Served>{{"GET", kUpdates + "web/", "", 200},
                                 {"PUT", kUpdates + id + "/action/step/",
                                  R"({"from_phase":0,"to_phase":1,"step_type":"normal"})", 404}}));
}

TEST(ChangeFaults, RollbackLosesTheConnectionOnTheAbort) {
  SimProcess sim(faulty("drop-connection", "^PUT .*/action/abort/$"));
  PluginHost host(sim);
  const std::string id = createDirectly(sim, kManual);
  const ChildResult r = host.run({"korvane-rollback", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("rollback") + "FAILED\nPut \"" + sim.endpoint() + kUpdates + id +
                       "/action/abort/\": EOF\n");  // no "Rolling back" line
  // The service logs a dropped connection as status 500, although the client received no answer
  // and reports EOF.
  EXPECT_EQ(takeServed(sim),
            (std::vector<Served>{{"GET", kUpdates + "web/", "", 200},
                                 {"PUT", kUpdates + id + "/action/abort/", R"({"from_phase":0})", 500}}));
}

TEST(ChangeFaults, PauseGetsA500WithoutMessage) {
  SimProcess sim(faulty("500-status-text-only", "^PUT .*/action/pause/$"));
  // No deployment is created: pause puts the label straight into its target without a lookup, and
  // the fault answers that request.
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-pause", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("pause") + actionLine("Pausing", "web") + "FAILED\n\n");
  EXPECT_EQ(takeServed(sim), (std::vector<Served>{{"PUT", kUpdates + "web/action/pause/", "", 500}}));
}

TEST(ChangeFaults, ResumeGetsAnHtmlPage) {
  SimProcess sim(faulty("html404", "^PUT .*/action/resume/$"));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-resume", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            indicator("resume") + actionLine("Resuming", "web") + "FAILED\n" + htmlPageError(sim.endpoint()));
  // As with pause, a single PUT with an empty body, addressed by label.
  EXPECT_EQ(takeServed(sim), (std::vector<Served>{{"PUT", kUpdates + "web/action/resume/", "", 404}}));
}

TEST(ChangeFaults, DeleteLosesTheConnection) {
  SimProcess sim(faulty("drop-connection", "^DELETE "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-delete", "web", "--force"});
  EXPECT_EQ(r.status, 1);
  // The error quotes the whole URL, including the query that --force adds.
  EXPECT_EQ(r.out, indicator("delete") + actionLine("Deleting", "web") + "FAILED\nDelete \"" +
                       sim.endpoint() + kUpdates + "web/?force=true\": EOF\n");
  EXPECT_EQ(takeServed(sim), (std::vector<Served>{{"DELETE", kUpdates + "web/?force=true", "", 500}}));
}

}  // namespace
}  // namespace korvane::testing
