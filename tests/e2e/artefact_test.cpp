// The release file as users install it (scripts/package.sh writes dist/korvane-linux64): it needs
// nothing but the C library of an older distribution, announces itself to the host and runs a
// command against the service. Runs when KORVANE_ARTEFACT names the file (scripts/test.sh sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <set>
#include <sstream>

#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// Shared libraries every Linux system with the GNU C library has.
const std::set<std::string> kCLibrary = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
// The oldest C library the file must run with (Ubuntu 22.04, RHEL 9, Debian 12).
constexpr int kGlibcFloorMinor = 34;

class ReleaseArtefact : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("KORVANE_ARTEFACT");
    if (path == nullptr || *path == '\0') GTEST_SKIP() << "KORVANE_ARTEFACT names no file";
    artefact_ = path;
  }
  std::string artefact_;
};

TEST_F(ReleaseArtefact, NeedsOnlyTheCLibrary) {
  const ChildResult elf = runProgram({"/usr/bin/readelf", "-d", artefact_});
  ASSERT_EQ(elf.status, 0) << elf.err;
  const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  std::set<std::string> libraries;
  for (std::sregex_iterator it(elf.out.begin(), elf.out.end(), needed), end; it != end; ++it) {
    libraries.insert((*it)[1]);
  }
  EXPECT_TRUE(libraries.count("libc.so.6")) << elf.out;
  for (const auto& library : libraries) EXPECT_TRUE(kCLibrary.count(library)) << library;

  const ChildResult symbols = runProgram({"/usr/bin/objdump", "-T", artefact_});
  ASSERT_EQ(symbols.status, 0) << symbols.err;
  const std::regex version(R"(GLIBC_2\.([0-9]+))");
  int newest = 0;
  for (std::sregex_iterator it(symbols.out.begin(), symbols.out.end(), version), end; it != end;
       ++it) {
    newest = std::max(newest, std::stoi((*it)[1]));
  }
  EXPECT_LE(newest, kGlibcFloorMinor) << "needs GLIBC_2." << newest;
}

TEST_F(ReleaseArtefact, AnnouncesItselfAndRunsACommandAgainstTheService) {
  const ChildResult metadata = runProgram({cfhostPath(), "metadata", artefact_});
  ASSERT_EQ(metadata.status, 0) << metadata.out << metadata.err;
  EXPECT_NE(metadata.out.find("\"Name\": \"korvane\""), std::string::npos) << metadata.out;
  EXPECT_NE(metadata.out.find("\"Name\": \"korvane-check-status\""), std::string::npos);

  // service-info loads the machine's libcurl and its trust settings.
  SimProcess sim({"--info-version", "7.7.7"});
  PluginHost host(sim);
  host.setPlugin(artefact_);
  const ChildResult r = host.run({"korvane-service-info"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(afterFirstLine(r.out), "OK\n\nservice endpoint: " + sim.endpoint() + "\nserver version: 7.7.7\nUI endpoint: " +
                                       sim.endpoint() + "/ui/\nbackends:\n   local\n");
}

// This test program is linked like the artefact (static runtime, the unwinder's object lookup
// supplied by the plug-in): a thrown exception must still find its handler.
TEST(SelfContainedRuntime, ExceptionsReachTheirHandler) {
  auto thrower = [](int n) {
    if (n > 0) throw std::runtime_error("thrown " + std::to_string(n));
    return n;
  };
  try {
    thrower(3);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "thrown 3");
  }
}

}  // namespace
}  // namespace korvane::testing
