// The Windows plug-in file as users install it (KORVANE_DIST/korvane-win64.exe), run by the host
// emulator built for Windows under wine against the Linux local service: it announces what the
// linux64 file announces and prints, byte for byte, what the linux64 file prints for the same commands;
// its trace hides the token; it trusts the Windows certificate store and nothing else; it finds the
// host configuration where cf keeps it on Windows; its import table names only system DLLs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>

#include "e2e/artefact.h"
#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "support/cf_config.h"
#include "wine/windows_host.h"

namespace korvane::testing {
namespace {

// The linux64 file of the release folder, else the build's plug-in.
std::string linuxPlugin() {
  const std::string packaged = releaseFile(kLinux64);
  return packaged.empty() ? pluginPath() : packaged;
}

class WindowsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = releaseFile(kWin64);
    if (file_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }
  std::string file_;
};

// A trace with what differs from run to run put aside: the markers' time stamps, the answer's Date,
// and the instants in the answer's body.
std::string withoutTimes(const std::string& trace) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))");
  static const std::regex date(R"(\nDate: [^\r\n]*)");
  return std::regex_replace(std::regex_replace(trace, stamp, "<time>"), date, "\nDate: <date>");
}

// Every id the service gave, replaced by <id>: two creates give two ids.
std::string withoutIds(std::string text, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    for (std::size_t at = text.find(id); !id.empty() && at != std::string::npos; at = text.find(id, at)) {
      text.replace(at, id.size(), "<id>");
    }
  }
  return text;
}

TEST_F(WindowsFile, ImportsOnlySystemLibrariesAndExportsNothing) {
  const ChildResult r = runProgram({"/usr/bin/x86_64-w64-mingw32-objdump", "-p", file_});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex dll(R"(DLL Name: (\S+))");
  std::set<std::string> imported;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), dll), end; it != end; ++it)
    imported.insert((*it)[1]);
  // What every Windows 10 has; never the compiler's runtime (libstdc++-6, libgcc_s, libwinpthread-1) or
  // zlib1.
  const std::set<std::string> system = {"KERNEL32.dll", "msvcrt.dll",  "WINHTTP.dll", "WS2_32.dll",
                                        "ADVAPI32.dll", "CRYPT32.dll", "USER32.dll",  "bcrypt.dll"};
  EXPECT_TRUE(imported.count("KERNEL32.dll")) << r.out;
  // The HTTP client and the certificate functions are loaded with the first request, not at every
  // start: a metadata request does not pay for them.
  EXPECT_FALSE(imported.count("WINHTTP.dll")) << r.out;
  EXPECT_FALSE(imported.count("CRYPT32.dll")) << r.out;
  EXPECT_NE(r.out.find("Delay Import Directory"), std::string::npos) << r.out;
  for (const auto& name : imported) EXPECT_TRUE(system.count(name)) << name;
  EXPECT_EQ(r.out.find("Export Address Table"), std::string::npos) << "exports symbols";
}

TEST_F(WindowsFile, AnnouncesWhatTheLinuxFileAnnounces) {
  const ChildResult linux = runProgram({cfhostPath(), "metadata", linuxPlugin()});
  const ChildResult windows = runWindowsProgram({windowsHostPath(), "metadata", windowsName(file_)});
  ASSERT_EQ(linux.status, 0) << linux.err;
  EXPECT_EQ(windows.status, 0) << windows.err;
  EXPECT_EQ(windows.out, linux.out);
  EXPECT_EQ(windows.err, "");
}

// The same commands through both files against one service, its clock held so that times stay put.
class SameOutput : public WindowsFile {
 protected:
  void SetUp() override {
    WindowsFile::SetUp();
    if (IsSkipped()) return;
    runOnWindows(windows_, file_);
    linux_.setPlugin(linuxPlugin());
    ASSERT_EQ(sim_.request("POST", "/control/clock", R"({"action":"hold"})").status, 200);
  }

  // Runs the command on Linux, then on Windows; expects the same status and output.
  ChildResult expectSame(const std::vector<std::string>& command, const std::vector<std::string>& ids = {},
                         const std::vector<std::string>& env = {}) {
    const ChildResult linux = linux_.run(command, env);
    const ChildResult windows = windows_.run(command, env);
    EXPECT_EQ(windows.status, linux.status) << windows.out << windows.err;
    EXPECT_EQ(withoutIds(windows.out, ids), withoutIds(linux.out, ids));
    EXPECT_EQ(windows.err, linux.err);
    return windows;
  }

  WindowsService service_;
  const SimProcess& sim_ = service_.sim();
  PluginHost linux_{sim_};
  PluginHost windows_{sim_};
};

TEST_F(SameOutput, CreateShowCheckAndDelete) {
  const std::vector<std::string> create = {"korvane-create", "web-v1", "web-v2", "--manual", "-l", "web"};
  const ChildResult linux = linux_.run(create);
  ASSERT_EQ(linux.status, 0) << linux.out;
  const std::string first = idOf(sim_.request("GET", kUpdates).body);
  ASSERT_EQ(linux_.run({"korvane-delete", "web", "-f"}).status, 0);
  const ChildResult windows = windows_.run(create);
  EXPECT_EQ(windows.status, 0) << windows.out << windows.err;
  const std::string second = idOf(sim_.request("GET", kUpdates).body);
  EXPECT_EQ(withoutIds(windows.out, {first, second}), withoutIds(linux.out, {first, second}));
  EXPECT_NE(windows.out.find("\nOK\n"), std::string::npos) << windows.out;

  expectSame({"korvane-show", "web"});
  expectSame({"korvane-list"});
  // The trace: the request as it went on the wire (the same header lines in the same order), the
  // answer as it came.
  const ChildResult linuxTrace = linux_.run({"korvane-show", "web"}, {"CF_TRACE=true"});
  const ChildResult windowsTrace = windows_.run({"korvane-show", "web"}, {"CF_TRACE=true"});
  EXPECT_EQ(withoutTimes(windowsTrace.out), withoutTimes(linuxTrace.out));
  // A wait that ends unanswered: the waiting worker polls, the time limit ends the command.
  const ChildResult waited = expectSame({"korvane-check-status", "web", "-s", "paused", "-w", "2s"});
  EXPECT_EQ(waited.status, 1);
  expectSame({"korvane-check-status", "web", "-s", "in_progress", "-w", "1m"});
  expectSame({"korvane-show", "nothing-of-that-name"});
  // Deleted on Windows, then not found by either.
  EXPECT_EQ(windows_.run({"korvane-delete", "web", "-f"}).status, 0);
  expectSame({"korvane-delete", "web"});
}

TEST_F(SameOutput, InFrenchAndWithALabelOfNonAsciiLetters) {
  linux_.setLocale("fr-FR");
  windows_.setLocale("fr-FR");
  const std::string label = "d\xc3\xa9ploiement-\xc3\xbc-\xe6\x97\xa5";  // déploiement-ü-日
  const std::vector<std::string> create = {"korvane-create", "web-v1", "web-v2", "--manual", "-l", label};
  const ChildResult linux = linux_.run(create);
  ASSERT_EQ(linux.status, 0) << linux.out;
  const std::string first = idOf(sim_.request("GET", kUpdates).body);
  ASSERT_EQ(linux_.run({"korvane-delete", label, "-f"}).status, 0);
  const ChildResult windows = windows_.run(create);
  const std::string second = idOf(sim_.request("GET", kUpdates).body);
  EXPECT_EQ(withoutIds(windows.out, {first, second}), withoutIds(linux.out, {first, second}));
  EXPECT_NE(windows.out.find(label), std::string::npos) << windows.out;
  expectSame({"korvane-show", label});
  expectSame({"korvane-list"});
  expectSame({"korvane-check-status", label, "-s", "paused"});
}

TEST_F(WindowsFile, AListOfManyPartsReadsAsOnLinux) {
  TempDir dir;
  const std::string body = "{" + manyListMembers(600) + "}";
  dir.write("long.json", body);
  WindowsService service({"--list-body", dir.file("long.json")});
  const SimProcess& sim = service.sim();
  PluginHost linux(sim), windows(sim);
  linux.setPlugin(linuxPlugin());
  runOnWindows(windows, file_);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"korvane-list"}, std::vector<std::string>{"korvane-list", "-q"}}) {
    const ChildResult expected = linux.run(command);
    const ChildResult got = windows.run(command);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, expected.out);
    EXPECT_GE(std::count(got.out.begin(), got.out.end(), '\n'), 600);
  }
}

// The trace on standard output and in a file whose path has non-ASCII letters: the request as sent,
// the answer, the token hidden. The proxy variables of the environment are not consulted.
TEST_F(WindowsFile, TracesHideTheToken) {
  WindowsService service;
  PluginHost host(service.sim());
  runOnWindows(host, file_);
  TempDir dir;
  const std::string traceFile = dir.file("trac\xc3\xa9-\xc3\xa0-lire.log");  // tracé-à-lire.log
  // A proxy named in the environment is not consulted (nothing listens on port 1).
  const ChildResult toStdout = host.run({"korvane-list"}, {"CF_TRACE=true", "HTTPS_PROXY=http://127.0.0.1:1",
                                                           "https_proxy=http://127.0.0.1:1"});
  const ChildResult toFile = host.run({"korvane-list"}, {"CF_TRACE=" + windowsName(traceFile)});
  EXPECT_EQ(toStdout.status, 0) << toStdout.out << toStdout.err;
  EXPECT_EQ(toFile.status, 0) << toFile.out << toFile.err;
  const std::string logged = readFile(traceFile);
  const std::regex stamp(R"(REQUEST: \[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\])");
  for (const std::string& trace : {toStdout.out, logged}) {
    SCOPED_TRACE(trace);
    EXPECT_TRUE(std::regex_search(trace, stamp));
    EXPECT_NE(trace.find("GET /v1/" + std::string(kSpaceGuid) + "/update/ HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(trace.find("Authorization: [PRIVATE DATA HIDDEN]\r\n"), std::string::npos);
    EXPECT_NE(trace.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
    std::string_view token = kAccessToken;
    token.remove_prefix(std::string_view("bearer ").size());
    EXPECT_EQ(trace.find(std::string(token.substr(0, token.find('.')))), std::string::npos);
  }
  EXPECT_EQ(toFile.out, indicator("list") + "OK\n\nNo deployments found\n");
}

// Trusted is what the Windows store trusts: the service's authority is refused until it is added
// there, even when the host configuration says to skip verification (nothing turns the check off).
// Failures read as Go's own client on Windows words them.
TEST_F(WindowsFile, TrustsTheWindowsCertificateStoreAndWordsFailuresAsGoDoes) {
  WindowsService service({}, false);
  const SimProcess& sim = service.sim();
  PluginHost host(sim);
  runOnWindows(host, file_);
  const std::string info = sim.endpoint() + "/v1/info/";
  auto failed = [](const std::string& text) { return "FAILED\n" + text + "\n"; };
  const std::string unknownAuthority = goClientSays(info);
  EXPECT_EQ(unknownAuthority, "Get \"" + info + "\": x509: certificate signed by unknown authority");
  EXPECT_EQ(afterFirstLine(host.run({"korvane-service-info"}).out), failed(unknownAuthority));
  CfLogin skipping;
  skipping.accessToken = kAccessToken;
  skipping.spaceGuid = kSpaceGuid;
  skipping.spaceName = kSpaceName;
  skipping.orgName = kOrgName;
  skipping.sslDisabled = true;
  writeCfConfig(host.home(), skipping);
  EXPECT_EQ(afterFirstLine(host.run({"korvane-service-info"}).out), failed(unknownAuthority));

  service.trust();
  const ChildResult trusted = host.run({"korvane-service-info"});
  EXPECT_EQ(trusted.status, 0) << trusted.out;
  EXPECT_EQ(afterFirstLine(trusted.out).rfind("OK\n", 0), 0u) << trusted.out;
  EXPECT_EQ(goClientSays(info), "401 Unauthorized");  // it sends no token

  // Nothing listens on port 1.
  const std::string refusedUrl = "https://127.0.0.1:1/v1/info/";
  const std::string refused = goClientSays(refusedUrl);
  EXPECT_EQ(refused.rfind("Get \"" + refusedUrl + "\": dial tcp 127.0.0.1:1: connectex: ", 0), 0u) << refused;
  EXPECT_EQ(
      afterFirstLine(host.run({"korvane-service-info"}, {"CF_KORVANE_ENDPOINT=https://127.0.0.1:1"}).out),
      failed(refused));
}

// The host configuration is where cf keeps it on Windows: CF_HOME (here a folder whose name has
// non-ASCII letters), else the home folder Windows names in HOMEDRIVE and HOMEPATH (wine sets those
// for every program; the choice between them and USERPROFILE is a unit test's, tests/windows).
TEST_F(WindowsFile, FindsTheHostConfigurationWhereCfKeepsIt) {
  WindowsService service;
  PluginHost host(service.sim());
  runOnWindows(host, file_);
  auto login = [](const std::string& folder, const std::string& space) {
    CfLogin l;
    l.accessToken = kAccessToken;
    l.orgName = kOrgName;
    l.spaceGuid = kSpaceGuid;
    l.spaceName = space;
    ::mkdir(folder.c_str(), 0700);
    writeCfConfig(folder, l);
  };
  TempDir root;
  const std::string cfHome = root.file("J\xc3\xb6rg");  // Jörg
  login(cfHome, "from-cf-home");
  const std::string home = unixName(runWindowsProgram({"cmd", "/c", "echo %HOMEDRIVE%%HOMEPATH%"}).out);
  login(home, "from-windows-home");
  const ChildResult fromCfHome = host.run({"korvane-list"}, {"CF_HOME=" + windowsName(cfHome)});
  const ChildResult fromHome = host.run({"korvane-list"}, {"CF_HOME="});
  runProgram({"/bin/rm", "-rf", home + "/.cf"});
  EXPECT_NE(fromCfHome.out.find("/ space from-cf-home as"), std::string::npos)
      << fromCfHome.out << fromCfHome.err;
  EXPECT_NE(fromHome.out.find("/ space from-windows-home as"), std::string::npos)
      << fromHome.out << fromHome.err;
}

}  // namespace
}  // namespace korvane::testing
