// The Windows plug-in file's transport failures beside Go's own client built for Windows, both under
// wine against the same loopback servers: each text is Go's, a server whose certificate or protocol
// is refused receives no request, redirects end where Go's end, and an IPv6 address works. Tests
// reach only 127.0.0.1 and ::1, so the texts for a host name are a unit test's
// (tests/windows/certificate_check_test.cpp).
#include <gtest/gtest.h>

#include <optional>

#include "e2e/artefact.h"
#include "e2e/authority.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "wine/recording_server.h"
#include "wine/windows_host.h"

namespace korvane::testing {
namespace {

// The authority's certificates are trusted by the Windows store while the object lives.
class TrustedAuthority {
 public:
  TrustedAuthority() { trustRoot(authority_.caFile()); }
  ~TrustedAuthority() { distrustRoot(authority_.caFile()); }
  TrustedAuthority(const TrustedAuthority&) = delete;
  TrustedAuthority& operator=(const TrustedAuthority&) = delete;
  const Authority& operator*() const { return authority_; }

 private:
  Authority authority_;
};

class WindowsTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = releaseFile(kWin64);
    if (file_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }

  // What the plug-in prints after its first line for the service information at endpoint.
  ChildResult serviceInfo(PluginHost& host, const std::string& endpoint) {
    runOnWindows(host, file_);
    return host.run({"korvane-service-info"}, {"CF_KORVANE_ENDPOINT=" + endpoint});
  }

  std::string file_;
};

TEST_F(WindowsTransport, FailuresReadAsGoWordsThemAndARefusedServerGetsNoRequest) {
  const TrustedAuthority trusted;
  const Authority untrusted;
  SimProcess wrongName((*trusted).serverFor("other", "DNS:korvane.other.test"));
  SimProcess noNames((*trusted).serverFor("loopback", ""));
  SimProcess commonNameIsTheAddress((*trusted).serverFor("127.0.0.1", ""));
  SimProcess unknownAuthority(untrusted.serverFor("loopback", "IP:127.0.0.1,DNS:127.0.0.1"));
  const RecordingServer plain;
  const RecordingServer redirectToFtp(std::vector<RecordedAnswer>{
      {"/v1/info/", "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n"}});
  PluginHost host(wrongName);

  struct Case {
    const char* what;
    std::string endpoint;
    const SimProcess* sim = nullptr;  // its journal must stay empty
    const RecordingServer* recording = nullptr;
  };
  const Case cases[] = {
      {"a certificate for another name", wrongName.endpoint(), &wrongName},
      {"no alternative names, an address asked", noNames.endpoint(), &noNames},
      {"no alternative names, the common name is the address", commonNameIsTheAddress.endpoint(),
       &commonNameIsTheAddress},
      {"an authority the store does not trust", unknownAuthority.endpoint(), &unknownAuthority},
      {"plain HTTP at an https address", plain.origin("https"), nullptr, &plain},
      {"a refused connection to an address", "https://127.0.0.1:1"},
      {"a refused connection to an IPv6 address", "https://[::1]:1"},
      {"a redirect to a scheme other than HTTP", redirectToFtp.origin("http")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = c.endpoint + "/v1/info/";
    const std::string go = goClientSays(url);
    const ChildResult got = serviceInfo(host, c.endpoint);
    if (go.rfind("Get \"", 0) == 0) {
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(afterFirstLine(got.out), "FAILED\n" + go + "\n") << got.err;
    } else {  // a certificate Go's client on Windows accepts: so does the plug-in
      EXPECT_EQ(got.status, 0) << go << "\n" << got.out << got.err;
      continue;
    }
    if (c.sim != nullptr) {
      EXPECT_EQ(c.sim->requests().size(), 0u);
    }
    if (c.recording != nullptr) {
      EXPECT_EQ(c.recording->requestLines().size(), 0u) << c.recording->received();
    }
  }

  // An endpoint of another scheme is refused before any request, in the same words as by the linux64
  // file.
  PluginHost linux(wrongName);
  linux.setPlugin(releaseFile(kLinux64).empty() ? pluginPath() : releaseFile(kLinux64));
  const std::vector<std::string> ftp = {"CF_KORVANE_ENDPOINT=ftp://127.0.0.1:1"};
  const ChildResult onLinux = linux.run({"korvane-service-info"}, ftp);
  const ChildResult onWindows = serviceInfo(host, "ftp://127.0.0.1:1");
  EXPECT_EQ(onWindows.out, onLinux.out);
  EXPECT_EQ(onWindows.status, onLinux.status);
}

// Ten requests at most: the tenth answer that is a redirect ends the call, naming its Location.
TEST_F(WindowsTransport, RedirectsStopAfterTenRequestsAsGosDo) {
  std::vector<RecordedAnswer> answers;
  for (int i = 0; i <= 12; ++i) {
    const std::string target = i == 0 ? "/v1/info/" : "/r/" + std::to_string(i);
    answers.push_back({target, "HTTP/1.1 302 Found\r\nLocation: /r/" + std::to_string(i + 1) +
                                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
  }
  const RecordingServer server(answers);
  SimProcess sim;
  PluginHost host(sim);
  const std::string go = goClientSays(server.origin("http") + "/v1/info/");
  const std::vector<std::string> goRequests = server.requestLines();
  server.forget();
  const ChildResult got = serviceInfo(host, server.origin("http"));
  EXPECT_EQ(go, "Get \"/r/10\": stopped after 10 redirects");
  EXPECT_EQ(afterFirstLine(got.out), "FAILED\n" + go + "\n") << got.err;
  EXPECT_EQ(goRequests.size(), 10u);
  EXPECT_EQ(server.requestLines(), goRequests);
}

// An IPv6 address in brackets reaches its server, and the Host header carries one pair of brackets.
TEST_F(WindowsTransport, AnIpv6AddressIsAskedWithTheHostHeaderGoSends) {
  const RecordingServer server({}, true);
  SimProcess sim;
  PluginHost host(sim);
  EXPECT_EQ(goClientSays(server.origin("http") + "/v1/info/"), "404 Not Found");
  serviceInfo(host, server.origin("http"));
  const std::string port = server.origin("http").substr(server.origin("http").rfind(':') + 1);
  EXPECT_EQ(server.requestLines(), std::vector<std::string>(2, "GET /v1/info/ HTTP/1.1"))
      << server.received();
  EXPECT_EQ(server.hostHeaders(), std::vector<std::string>(2, "[::1]:" + port)) << server.received();
}

}  // namespace
}  // namespace korvane::testing
