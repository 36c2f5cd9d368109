// The plug-in's connection to the service through the host emulator: which certificate it accepts,
// what its trace shows of a request that never left, and the time limit of a command that is not a
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/authority.h"
#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

TEST(ConnectionE2e, ACertificateIssuedForAnotherNameIsRefused) {
  const Authority authority;
  struct Case {
    const char* what;
    std::vector<std::string> simArgs;
    bool accepted;
  };
  const Case cases[] = {
      {"issued for the address the plug-in connects to", authority.serverFor("loopback", "IP:127.0.0.1"),
       true},
      {"issued for another name by the same authority",
       authority.serverFor("other", "DNS:korvane.other.test"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimProcess sim(c.simArgs);
    ASSERT_EQ(sim.caFile(), authority.caFile());
    PluginHost host(sim);
    const ChildResult r = host.run({"korvane-service-info"});
    if (c.accepted) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(afterFirstLine(r.out).rfind("OK\n", 0), 0u) << r.out;
      EXPECT_EQ(sim.requests().size(), 1u);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(afterFirstLine(r.out), "FAILED\nGet \"" + sim.endpoint() +
                                           "/v1/info/\": x509: cannot validate certificate for 127.0.0.1 "
                                           "because it doesn't contain any IP SANs\n");
      EXPECT_TRUE(sim.requests().empty());
    }
  }
}

TEST(ConnectionE2e, TheTraceHidesTheTokenOfARequestThatNeverWentOut) {
  SimProcess sim;
  PluginHost host(sim);
  // Nothing listens on port 1: the connection is refused and the request is shown as it would have gone.
  const ChildResult r =
      host.run({"korvane-show", "web"}, {"CF_TRACE=true", "CF_KORVANE_ENDPOINT=https://127.0.0.1:1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("GET /v1/" + std::string(kSpaceGuid) + "/update/web/ HTTP/1.1\r\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Get \"https://127.0.0.1:1/v1/"), std::string::npos) << r.out;  // the failure itself
  // Both the curl line and the request dump name the header, neither shows its value or a part of it.
  const std::string hidden = "Authorization: [PRIVATE DATA HIDDEN]";
  const auto first = r.out.find(hidden);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(hidden, first + hidden.size()), std::string::npos) << r.out;
  std::string_view token = kAccessToken;
  token.remove_prefix(std::string_view("bearer ").size());
  while (!token.empty()) {  // each of the token's three parts
    const std::string part(token.substr(0, token.find('.')));
    token.remove_prefix(std::min(token.size(), part.size() + 1));
    EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
    EXPECT_EQ(r.err.find(part), std::string::npos) << part << " in\n" << r.err;
  }
}

TEST(ConnectionE2e, TheTimeOptionEndsACommandThatIsNotACheck) {
  // Every answer takes 3 s.
  SimProcess sim({"--fault", "delay=3000"});
  PluginHost host(sim);
  for (const char* option : {"-to", "--timeout"}) {
    SCOPED_TRACE(option);
    const ChildResult r = host.run({"korvane-list", option, "1s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, indicator("list") + "Error issuing list command, timeout of 1s reached\n\n");
  }
}

}  // namespace
}  // namespace korvane::testing
