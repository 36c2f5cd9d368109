// The release files as users install them (scripts/package.sh writes them into dist/): each is a
// static executable (no program interpreter, no shared library, nothing exported); the linux64 plug-in
// announces itself to the host, runs commands against the service and survives errors thrown on its
// worker threads; the packaged local service serves it. Runs when KORVANE_DIST names the folder
// (scripts/test.sh sets it); artefact_arm64_test runs the arm64 plug-in, empty_root_test runs both
// where nothing else is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "e2e/artefact.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

struct ReleaseFile {
  const char* name;
  const char* machine;  // as readelf names it
};

// Test names show the file's name, not the record's bytes.
void PrintTo(const ReleaseFile& file, std::ostream* os) {
  *os << file.name;
}

class EachReleaseFile : public ::testing::TestWithParam<ReleaseFile> {
 protected:
  void SetUp() override {
    file_ = releaseFile(GetParam().name);
    if (file_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }
  std::string readelf(const std::string& option) const {
    const ChildResult r = runProgram({"/usr/bin/readelf", "-W", option, file_});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  std::string file_;
};

// Nothing is loaded at run time: no program interpreter, no dynamic section, no symbol table for a
// loader (so nothing of ours could replace anything of a library, and nothing of the machine's could
// replace ours).
TEST_P(EachReleaseFile, IsAStaticExecutableForItsMachine) {
  const std::string header = readelf("-h");
  EXPECT_NE(header.find("EXEC (Executable file)"), std::string::npos) << header;
  EXPECT_NE(header.find(GetParam().machine), std::string::npos) << header;
  const std::string segments = readelf("-l");
  EXPECT_EQ(segments.find("INTERP"), std::string::npos) << segments;
  EXPECT_EQ(segments.find("DYNAMIC"), std::string::npos) << segments;
  EXPECT_NE(readelf("-d").find("There is no dynamic section in this file."), std::string::npos);
  EXPECT_EQ(readelf("--dyn-syms"), "");
}

INSTANTIATE_TEST_SUITE_P(Dist, EachReleaseFile,
                         ::testing::Values(ReleaseFile{kLinux64, "X86-64"},
                                           ReleaseFile{kLinuxArm64, "AArch64"},
                                           ReleaseFile{kSimLinux64, "X86-64"}),
                         [](const auto& testParam) {
                           std::string name = testParam.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

class Linux64Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = releaseFile(kLinux64);
    if (plugin_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }
  std::string plugin_;
};

TEST_F(Linux64Plugin, AnnouncesTheBuildsVersionAndRunsACommandAgainstThePackagedService) {
  const ChildResult metadata = runProgram({cfhostPath(), "metadata", plugin_});
  ASSERT_EQ(metadata.status, 0) << metadata.out << metadata.err;
  EXPECT_NE(metadata.out.find("\"Name\": \"korvane\""), std::string::npos) << metadata.out;
  EXPECT_NE(metadata.out.find("\"Name\": \"korvane-check-status\""), std::string::npos);
  // The version CMake wrote for packaging is the one the plug-in announces.
  std::string version = readFile(KORVANE_BINARY_DIR "/korvane-version");
  const std::regex parts(R"((\d+)\.(\d+)\.(\d+)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(version, m, parts)) << version;
  EXPECT_NE(metadata.out.find("\"Version\": {\n    \"Major\": " + m[1].str() +
                              ",\n    \"Minor\": " + m[2].str() + ",\n    \"Build\": " + m[3].str() + "\n"),
            std::string::npos)
      << version << metadata.out;

  // service-info talks HTTPS with the libcurl inside the file, trusting the service's authority.
  SimProcess sim({"--info-version", "7.7.7"}, releaseFile(kSimLinux64));
  PluginHost host(sim);
  host.setPlugin(plugin_);
  const ChildResult r = host.run({"korvane-service-info"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(afterFirstLine(r.out), "OK\n\nservice endpoint: " + sim.endpoint() +
                                       "\nserver version: 7.7.7\nUI endpoint: " + sim.pageUrl() +
                                       "\nbackends:\n   local\n");
}

TEST_F(Linux64Plugin, ErrorsThrownOnWorkerThreadsAreCaught) {
  expectErrorsCaughtOnWorkerThreads(plugin_);
}

}  // namespace
}  // namespace korvane::testing
