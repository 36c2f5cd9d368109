// The real plug-in run through the host emulator, the way the host CLI runs it: the catalogue it
// announces, the uninstall message and the ways a host can fail it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/catalogue.h"
#include "support/cf_config.h"
#include "support/child_process.h"

namespace korvane::host {
namespace {

using nlohmann::json;
using testing::runProgram;

const std::string kCfhost = KORVANE_BINARY_DIR "/tools/cfhost/cfhost";

const std::string kKorvane = KORVANE_BINARY_DIR "/src/app/korvane";
const std::vector<std::string> kPlain = {"CF_COLOR=false"};

// The host logged in as alice through cf's configuration file, in a CF_HOME of its own.
class LoggedIn {
 public:
  LoggedIn() {
    testing::CfLogin login;
    login.orgName = "dev-org";
    login.orgGuid = "g-1";
    testing::writeCfConfig(cfHome_.path(), login);
  }
  testing::ChildResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), kCfhost);
    return runProgram(args, {"CF_COLOR=false", "CF_HOME=" + cfHome_.path()});
  }

 private:
  testing::TempDir cfHome_;
};

TEST(CfhostKorvane, MetadataIsTheFullCatalogue) {
  auto r = runProgram({kCfhost, "metadata", kKorvane}, kPlain);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  json got = json::parse(r.out);
  json expected = json::parse(testing::readFile(KORVANE_SOURCE_DIR "/tests/e2e/korvane_catalogue.json"));
  // The library version is ours to choose, as long as the host accepts it (major 0 or 1).
  EXPECT_LE(got["LibraryVersion"]["Major"].get<int>(), 1);
  got.erase("LibraryVersion");
  expected.erase("LibraryVersion");
  // The version is the one the build was configured with.
  EXPECT_EQ(got["Version"], (json{{"Major", KORVANE_VERSION_MAJOR},
                                  {"Minor", KORVANE_VERSION_MINOR},
                                  {"Build", shell::buildNumberFromText(KORVANE_BUILD_NUMBER)}}));
  got.erase("Version");
  ASSERT_EQ(got["Commands"].size(), expected["Commands"].size());
  for (size_t i = 0; i < expected["Commands"].size(); ++i) {
    EXPECT_EQ(got["Commands"][i], expected["Commands"][i]) << expected["Commands"][i]["Name"];
  }
  EXPECT_EQ(got, expected);
}

TEST(CfhostKorvane, UninstallMessageEndsWithSuccessAfterTheQueries) {
  auto r = LoggedIn().run({"run", kKorvane, "CLI-MESSAGE-UNINSTALL"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(CfhostKorvane, HostFailuresEndTheCommand) {
  testing::TempDir dir;
  dir.write("cut", std::string("\x3a\xff\x81\x03\x01\x01\x08Response", 12));
  const struct {
    const char* what;
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {"access token refused", {"-fail", "AccessToken=You are not logged in."}, "You are not logged in.\n\n"},
      {"host without the endpoint query",
       {"-old-host"},
       "cf version 6.11.2 or higher required for korvane plugin.\n"},
      {"truncated token reply",
       {"-raw-reply", "AccessToken=" + dir.file("cut")},
       "rpc: call to CliRpcCmd.AccessToken failed: reading the reply header: unexpected EOF in the middle of "
       "a message\n\n"},
      {"unknown command after the queries",
       {},
       "Unexpected subcommand nope, try --help to see subcommands\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.flags;
    for (const char* a : {"run", kKorvane.c_str(), "korvane-nope"}) args.emplace_back(a);
    auto r = LoggedIn().run(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

}  // namespace
}  // namespace korvane::host
