/*
 * Runs the korvane-service-info command as a child process, through the host emulator, against a
 * local TestServer, and checks its output, exit status and the request it sends. SetUp writes a
 * login into a temporary CF_HOME, and run() starts the command with that folder and a fixed
 * environment. Tests that expect an exchange set the server's answer first, since run() returns
 * only after the child has produced its result. They pass the server's address as an option and
 * then compare the output with the address the server reports.
 */
#include <gtest/gtest.h>

#include "http/test_server.h"
#include "support/cf_config.h"

namespace korvane {
namespace {

using testing::ChildResult;
using testing::TempDir;
using testing::TestServer;

// Holds the scheme and the JWT together, as the Authorization header carries them; the trace test
// cuts the scheme off.
const std::string kToken = testing::bearerTokenFor("alice");

class ServiceInfoCommand : public ::testing::Test {
 protected:
  // Logged in as alice, as cf writes it.
  void SetUp() override {
    testing::CfLogin login;
    login.orgName = "dev-org";
    login.spaceGuid = std::string("sg");  // a literal here trips a GCC 12 -O3 false warning
    login.spaceName = "dev";
    testing::writeCfConfig(home_.path(), login);
  }

  // Runs korvane-service-info through the host emulator with the given extra arguments.
  ChildResult run(const std::vector<std::string>& extra, const std::string& trace = "") {
    // The extra arguments land after the command name, so the plug-in gets them and not the
    // emulator.
    std::vector<std::string> argv = {KORVANE_BINARY_DIR "/tools/cfhost/cfhost", "run",
                                     KORVANE_BINARY_DIR "/src/app/korvane", "korvane-service-info"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The endpoint variable is blank, so the address has to come from --service-endpoint. The
    // proxy variable points at a loopback port other than the server's: a request sent through it
    // would never show up in server_.received().
    return testing::runProgram(argv, {"CF_HOME=" + home_.path(), "SSL_CERT_FILE=" + testing::testPki().caFile,
                                      "CF_COLOR=false", "LANG=en_US.UTF-8", "CF_TRACE=" + trace,
                                      "CF_KORVANE_ENDPOINT=", "https_proxy=http://127.0.0.1:9"});
  }

  TempDir home_;
  TestServer server_;
};

// Output after the command's opening line.
std::string afterFirstLine(const std::string& out) {
  // Output without a line break gives an empty string, so a comparison with the expected text then
  // fails instead of matching the opening line.
  const auto nl = out.find('\n');
  return nl == std::string::npos ? "" : out.substr(nl + 1);
}

TEST_F(ServiceInfoCommand, PrintsTheServiceInformation) {
  server_.answer("/v1/info/", {200, R"({"cloud_backends":["eu-de","us-south"],"version":"2.4.1",)"
                                    R"("update_gui_url":"https://ui.example.com"})"});
  const ChildResult r = run({"--service-endpoint", server_.endpoint()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The expected line has two blanks before "as": the space name is left empty here although the
  // login names "dev". rfind with position 0 tests for a prefix.
  EXPECT_EQ(r.out.rfind("Performing korvane-service-info command in org dev-org / space  as alice", 0), 0u)
      << r.out;
  EXPECT_EQ(afterFirstLine(r.out), "OK\n\nservice endpoint: " + server_.endpoint() +
                                       "\nserver version: 2.4.1\nUI endpoint: https://ui.example.com"
                                       "\nbackends:\n   eu-de\n   us-south\n");
  const auto received = server_.received();
  // An assertion, because the checks below index received[0].
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/v1/info/");  // no space segment for this command
  EXPECT_EQ(received[0].header("Authorization"), kToken);
  EXPECT_FALSE(received[0].hasHeader("Accept-Language"));
}

TEST_F(ServiceInfoCommand, LeavesOutAnEmptyUiEndpointAndListsNoBackends) {
  server_.answer("/v1/info/", {200, R"({"version":""})"});
  const ChildResult r = run({"--service-endpoint", server_.endpoint()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The answer has no update_gui_url and no cloud_backends. The UI line goes away as a whole,
  // while the version and backends lines keep their labels with nothing after them.
  EXPECT_EQ(afterFirstLine(r.out),
            "OK\n\nservice endpoint: " + server_.endpoint() + "\nserver version: \nbackends:\n");
}

TEST_F(ServiceInfoCommand, AFailedExchangePrintsFailedAndTheServiceMessage) {
  server_.answer("/v1/info/", {401, R"({"message":"Invalid token"})"});
  const ChildResult r = run({"--service-endpoint", server_.endpoint()});
  EXPECT_EQ(r.status, 1);
  // For a 401 the login hint follows the service's own message.
  EXPECT_EQ(afterFirstLine(r.out), "FAILED\nInvalid token\nMay need to perform 'cf login'\n");
}

TEST_F(ServiceInfoCommand, APositionalArgumentIsAnOptionErrorAndSendsNothing) {
  const ChildResult r = run({"extra", "--service-endpoint", server_.endpoint()});
  EXPECT_EQ(r.status, 1);
  // No answer is prepared because the arguments must be refused before any request goes out.
  EXPECT_EQ(server_.received().size(), 0u);
}

TEST_F(ServiceInfoCommand, TheTraceNeverShowsTheToken) {
  server_.answer("/v1/info/", {200, R"({"version":"1"})"});
  // With "true" the trace is part of standard output, so r.out holds both the trace and the normal
  // result.
  const ChildResult r = run({"--service-endpoint", server_.endpoint()}, "true");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("curl -s -L -X GET -H 'Accept: application/json' -H 'Authorization: "
                       "[PRIVATE DATA HIDDEN]'  " +
                       server_.endpoint() + "/v1/info/\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  // Searching for the JWT without its scheme also catches a token printed on its own. Both output
  // streams are checked.
  const std::string jwt = kToken.substr(kToken.find(' ') + 1);
  EXPECT_EQ(r.out.find(jwt), std::string::npos);
  EXPECT_EQ(r.err.find(jwt), std::string::npos);
}

}  // namespace
}  // namespace korvane
