// The release files as users install them (scripts/package.sh writes them into dist/): each needs
// nothing but the C library of an older distribution and exports nothing; the linux64 plug-in
// announces itself to the host, runs commands against the service and survives errors thrown on its
// worker threads; the packaged local service serves it. Runs when KORVANE_DIST names the folder
// (scripts/test.sh sets it); artefact_arm64_test runs the arm64 plug-in.
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/artefact.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

#ifdef KORVANE_SELF_CONTAINED_RUNTIME
extern "C" bool korvane_unwinder_uses_c_library();
#endif

namespace korvane::testing {
namespace {

// The oldest C library the files must run with (Ubuntu 22.04, RHEL 9, Debian 12).
constexpr int kGlibcFloorMinor = 34;

struct ReleaseFile {
  const char* name;
  std::set<std::string> cLibrary;  // the shared libraries it may need: those of every glibc system
};

// Test names show the file's name, not the record's bytes.
void PrintTo(const ReleaseFile& file, std::ostream* os) {
  *os << file.name;
}

const std::set<std::string> kX86_64 = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
const std::set<std::string> kAarch64 = {"libc.so.6", "libm.so.6", "ld-linux-aarch64.so.1"};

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

TEST_P(EachReleaseFile, NeedsOnlyTheCLibraryOfTheFloorVersion) {
  const std::string dynamic = readelf("-d");
  const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  std::set<std::string> libraries;
  for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), needed), end; it != end; ++it) {
    libraries.insert((*it)[1]);
  }
  EXPECT_TRUE(libraries.count("libc.so.6")) << dynamic;
  for (const auto& library : libraries) EXPECT_TRUE(GetParam().cLibrary.count(library)) << library;

  // Every version of the C library the file needs, whatever symbol asks for it: none above the floor.
  const std::string versions = readelf("-V");
  const std::regex glibc(R"(Name: GLIBC_2\.([0-9]+))");
  std::set<int> minors;
  for (std::sregex_iterator it(versions.begin(), versions.end(), glibc), end; it != end; ++it) {
    minors.insert(std::stoi((*it)[1]));
  }
  ASSERT_FALSE(minors.empty()) << versions;
  EXPECT_LE(*minors.rbegin(), kGlibcFloorMinor) << "needs GLIBC_2." << *minors.rbegin() << "\n" << versions;
}

TEST_P(EachReleaseFile, ExportsNoSymbolOfItsOwn) {
  // Defined dynamic symbols: the C library's own variables the file refers to (copied into it,
  // named with their version, e.g. stdout@GLIBC_2.2.5) and its start-up marker, nothing else.
  // Anything of ours (the unwinder's object lookup, the C++ runtime, our code) would replace the C
  // library's for every library loaded after it.
  const std::string symbols = readelf("--dyn-syms");
  std::istringstream lines(symbols);
  std::vector<std::string> exported;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string num, value, size, type, bind, vis, ndx, name;
    if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
    if (num.back() != ':' || ndx == "UND" || ndx == "Ndx" || type == "SECTION" || type == "FILE") continue;
    if (name != "_IO_stdin_used" && name.find("@GLIBC_") == std::string::npos) exported.push_back(name);
  }
  EXPECT_TRUE(exported.empty()) << ::testing::PrintToString(exported) << "\n" << symbols;
}

INSTANTIATE_TEST_SUITE_P(Dist, EachReleaseFile,
                         ::testing::Values(ReleaseFile{kLinux64, kX86_64}, ReleaseFile{kLinuxArm64, kAarch64},
                                           ReleaseFile{kSimLinux64, kX86_64}),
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

  // service-info loads the machine's libcurl and its trust settings.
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

// This test program is linked like the release files (static runtime, the unwinder's object lookup
// supplied): a thrown exception must still find its handler, on the main thread and on another.
TEST(SelfContainedRuntime, ExceptionsReachTheirHandlerOnEveryThread) {
  auto throwAndCatch = [](int n) {
    try {
      if (n > 0) throw std::runtime_error("thrown " + std::to_string(n));
      return std::string("no exception");
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(throwAndCatch(3), "thrown 3");
  std::string onWorker;
  std::thread([&] { onWorker = throwAndCatch(4); }).join();
  EXPECT_EQ(onWorker, "thrown 4");
}

#ifdef KORVANE_SELF_CONTAINED_RUNTIME
TEST(SelfContainedRuntime, UnwinderUsesTheCLibrarysLookupWhereThereIsOne) {
  // The C library has its own lookup from 2.35 on; below that the program's serves.
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor), 2);
  EXPECT_EQ(korvane_unwinder_uses_c_library(), major > 2 || minor >= 35) << gnu_get_libc_version();
}
#endif

}  // namespace
}  // namespace korvane::testing
