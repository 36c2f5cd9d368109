// Text from the service never drives the user's terminal: wherever an exchange puts it into an error
// (an error record's message, an unexpected page, its header values) or into the trace on standard
// output, its controls arrive as visible escapes; a trace file keeps the answer byte for byte.
#include <gtest/gtest.h>

#include "base/trace.h"
#include "model/records_json.h"
#include "service/request.h"
#include "service/test_server.h"
#include "ui/terminal.h"

namespace korvane::service {
namespace {

using testing::CannedResponse;
using testing::runInChild;
using testing::TestServer;
using testing::TrustTestCa;

// ESC ] (retitle) ... BEL, ESC [2J (clear the screen), and the C1 control CSI in UTF-8.
const std::string kHostile = "nope \x1b]0;pwned\x07\x1b[2J \xC2\x9B" "31m";
const std::string kShown = "nope \\x1b]0;pwned\\x07\\x1b[2J \\u009b31m";

class VisibleErrors : public ::testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabledForTesting(false); }

  TrustTestCa trust_;
  TestServer server_;
  std::string out_;
  std::unique_ptr<MultiCmd> cmd_ = testing::makeCmd(server_.endpoint(), &out_);
};

TEST_F(VisibleErrors, ServiceTextInAnErrorIsEscapedOurOwnIsNot) {
  const struct {
    const char* path;
    CannedResponse answer;
    std::string error;
  } cases[] = {
      {"/v1/e500", {500, R"({"message":"nope \u001b]0;pwned\u0007\u001b[2J \u009b31m"})"}, kShown},
      // The hint and its line break are ours.
      {"/v1/e401", {401, R"({"message":"expired\r\n\u0085"})"},
       "expired\\x0d\\x0a\\u0085\nMay need to perform 'cf login'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server_.answer(c.path, c.answer);
    const auto got = doRequest(*cmd_, ActionGet, std::string(c.path).substr(3));
    ASSERT_TRUE(got.err);
    EXPECT_EQ(got.err->text(), c.error);
  }

  // A page's line breaks are the service's too: no line of its own can pass for one of ours.
  server_.answer("/v1/page", {502, "<html>\n<title>" + kHostile + "</title>\n</html>", "text/html",
                              {{"X-Upstream", "gw \xC2\x9B" "1m"}}});
  const auto page = doRequest(*cmd_, ActionGet, "/page");
  ASSERT_TRUE(page.err);
  const std::string& text = page.err->text();
  const std::string start = "Unexpected response using service endpoint (" + server_.endpoint() +
                            "), error code = 502, message = <html>\\x0a<title>" + kShown +
                            "</title>\\x0a</html> (headers = ";
  EXPECT_EQ(text.rfind(start, 0), 0u) << text;
  EXPECT_NE(text.find("X-Upstream: gw \\u009b1m", start.size()), std::string::npos) << text;
  EXPECT_EQ(text.back(), ')');
}

TEST_F(VisibleErrors, TheTraceShowsTheAnswerEscapedOnStandardOutputAndAsItCameInAFile) {
  const std::string body = R"({"message":")" + kHostile + R"("})";
  server_.answer("/v1/e500", {500, body});
  const auto shown = runInChild([&] {
    trace::setOutputFromText("true");
    doRequest(*cmd_, ActionGet, "/e500");
    return 0;
  });
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("HTTP/1.1 500 Internal Server Error\r\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\r\n\r\n{\"message\":\"" + kShown + "\"}\n\n"), std::string::npos) << shown.out;
  for (const char* control : {"\x1b", "\x07", "\xC2\x9B"}) {
    EXPECT_EQ(shown.out.find(control), std::string::npos) << shown.out;
  }

  testing::TempDir dir;
  const std::string file = dir.file("trace.log");
  const auto filed = runInChild([&] {
    trace::setOutputFromText(file);
    doRequest(*cmd_, ActionGet, "/e500");
    return 0;
  });
  EXPECT_EQ(filed.status, 0);
  EXPECT_NE(testing::readFile(file).find("\r\n\r\n" + body + "\n\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane::service
