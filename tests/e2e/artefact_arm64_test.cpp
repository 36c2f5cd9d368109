// The linux arm64 plug-in (dist/korvane-linuxarm64), run the way the host runs it, under user-mode
// emulation on other machines: it announces exactly what the linux64 file announces and prints
// what that prints for the same commands against the local service over HTTPS. Runs when
// KORVANE_DIST names the release folder; labelled "emulated" (ctest -LE emulated leaves it out).
#include <gtest/gtest.h>

#include <regex>

#include "e2e/artefact.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

class Arm64Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    linux64_ = releaseFile(kLinux64);
    if (linux64_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
    arm64_ = arm64Runner(releaseFile(kLinuxArm64), dir_);
  }
  TempDir dir_;
  std::string linux64_;
  std::string arm64_;
};

TEST_F(Arm64Plugin, AnnouncesWhatTheLinux64FileAnnounces) {
  const ChildResult linux64 = runProgram({cfhostPath(), "metadata", linux64_});
  const ChildResult arm64 = runProgram({cfhostPath(), "metadata", arm64_});
  ASSERT_EQ(linux64.status, 0) << linux64.err;
  EXPECT_EQ(arm64.status, 0) << arm64.err;
  EXPECT_EQ(arm64.out, linux64.out);
}

// The output of create, list and show in a fresh service, with the new deployment's id (the one
// text that differs from service to service) replaced.
std::string createListShow(const std::string& plugin) {
  SimProcess sim;
  PluginHost host(sim);
  host.setPlugin(plugin);
  std::string transcript;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"korvane-create", "web-v1", "web-v2", "--label", "web", "--manual", "--test",
                                 "10m"},
        std::vector<std::string>{"korvane-list"}, std::vector<std::string>{"korvane-show", "web"}}) {
    const ChildResult r = host.run(command);
    EXPECT_EQ(r.status, 0) << command[0] << "\n" << r.out << r.err;
    transcript += r.out + r.err + "-- " + std::to_string(r.status) + "\n";
  }
  return std::regex_replace(transcript, std::regex("[0-9a-f]{24}"), "ID");
}

TEST_F(Arm64Plugin, CreateListAndShowPrintWhatTheLinux64FilePrints) {
  const std::string linux64 = createListShow(linux64_);
  EXPECT_NE(linux64.find("Created deployment"), std::string::npos) << linux64;
  EXPECT_EQ(createListShow(arm64_), linux64);
}

TEST_F(Arm64Plugin, ErrorsThrownOnWorkerThreadsAreCaught) {
  expectErrorsCaughtOnWorkerThreads(arm64_);
}

}  // namespace
}  // namespace korvane::testing
