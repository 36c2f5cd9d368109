// Text from a misbehaving service never drives the user's terminal: an error message, an unexpected
// page, a poll's error and the id a quiet create prints all show their controls (ESC, BEL and the C1
// control CSI) as visible escapes, and so does the trace on standard output. Messages and pages keep
// their lines, as people read them; an id, one line, does not.
#include <gtest/gtest.h>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// The same text as JSON escapes (how a service's record carries it), raw, and as the user sees it.
const std::string kJsonText = R"(nope \u001b]0;pwned\u0007\u001b[2J \u009b1m)";
const std::string kRawText =
    "nope \x1b]0;pwned\x07\x1b[2J \xC2\x9B"
    "1m";
const std::string kShown = "nope \\x1b]0;pwned\\x07\\x1b[2J \\u009b1m";

const std::string kWeb = createBody("0", "0", "0",
                                    R"("description":"","label":"web","group_A":"web-v1",)"
                                    R"("group_B":"web-v2","algorithm":"rb","autotransition":false)");

// A service that answers the requests matching pathPattern with status and body.
std::vector<std::string> answering(int status, const std::string& body, const std::string& pathPattern,
                                   int skip = 0) {
  return {"--fault",      "answer=" + std::to_string(status) + ":" + body,
          "--fault-path", pathPattern,
          "--fault-skip", std::to_string(skip)};
}

bool hasControls(const std::string& out) {
  for (const char* control : {"\x1b", "\x07", "\xC2\x9B"}) {
    if (out.find(control) != std::string::npos) return true;
  }
  return false;
}

TEST(VisibleText, AnErrorMessageWithControls) {
  SimProcess sim(answering(500, R"({"message":")" + kJsonText + R"("})", "^GET "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-show", "web"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("show") + "Showing status for deployment web / space space-guid-1...\nFAILED\n" +
                       kShown + "\n");

  const ChildResult traced = host.run({"korvane-show", "web"}, {"CF_TRACE=true"});
  EXPECT_EQ(traced.status, 1);
  EXPECT_FALSE(hasControls(traced.out)) << traced.out;
  EXPECT_NE(traced.out.find(R"({"message":")" + std::string(R"(nope \u001b]0;pwned)")), std::string::npos)
      << traced.out;  // the answer's own JSON escapes pass as they are
}

// A message of several lines prints them; a carriage return alone, which could hide what came before
// it on its line, does not pass.
TEST(VisibleText, AMessageOfSeveralLines) {
  SimProcess sim(answering(409, R"({"message":"label in use\nby\tweb-v1\r\npick another\rOK"})", "^POST "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-create", "web-v1", "web-v2", "-l", "web", "-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAILED\nlabel in use\nby\tweb-v1\r\npick another\\x0dOK\n");
}

TEST(VisibleText, AnUnexpectedPageWithControls) {
  SimProcess sim(answering(503, "<html>\n<title>" + kRawText + "</title>\n</html>", "^GET "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("list") + "FAILED\nUnexpected response using service endpoint (" +
                       sim.endpoint() + "), error code = 503, message = <html>\n<title>" + kShown +
                       "</title>\n</html> (headers = Keep-Alive: timeout=5, max=5)\n");

  // Traced on standard output the page keeps its lines, never its controls; a trace file keeps it all.
  const ChildResult traced = host.run({"korvane-list"}, {"CF_TRACE=true"});
  EXPECT_EQ(traced.status, 1);
  EXPECT_FALSE(hasControls(traced.out)) << traced.out;
  EXPECT_NE(traced.out.find("<html>\n<title>" + kShown + "</title>\n</html>\n\n"), std::string::npos)
      << traced.out;
  TempDir dir;
  const ChildResult filed = host.run({"korvane-list"}, {"CF_TRACE=" + dir.file("trace.log")});
  EXPECT_EQ(filed.status, 1);
  EXPECT_NE(readFile(dir.file("trace.log")).find("<html>\n<title>" + kRawText + "</title>\n</html>\n\n"),
            std::string::npos);
}

TEST(VisibleText, QuietCreatePrintsTheIdEscaped) {
  SimProcess sim(answering(201, R"({"_id":"d-1\u001b]0;pwned\u0007\u009b2J","label":"web"})", "^POST "));
  PluginHost host(sim);
  const ChildResult r = host.run({"korvane-create", "web-v1", "web-v2", "-l", "web", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "d-1\\x1b]0;pwned\\x07\\u009b2J\n");
}

// The poll 10 seconds into the wait gets the error.
TEST(VisibleText, APollErrorWithControls) {
  SimProcess sim(answering(500, R"({"message":")" + kJsonText + R"("})", "^GET .*/update/web/$", 1));
  PluginHost host(sim);
  const std::string id = createDirectly(sim, kWeb);
  const ChildResult r = host.run({"korvane-check-status", "web", "-s", "completed", "-w", "1m"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("check-status") +
                       "in_progress\nFAILED\nError checking status for deployment (web): " + kShown + "\n");
}

}  // namespace
}  // namespace korvane::testing
