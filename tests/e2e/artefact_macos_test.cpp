// The macOS plug-in (dist/korvane-osx) as a Mac would load it, read here with Debian's llvm-objdump
// since nothing here runs it: one file with an x86_64 and an arm64 slice, each for macOS 11 or
// older, linking libSystem alone (libcurl is loaded at run time), exporting only its entry point;
// the arm64 slice carries an ad-hoc code signature whose page hashes match the file (macOS kills
// arm64 code whose signature is missing or stale). Runs when KORVANE_DIST names the release folder.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/artefact.h"

namespace korvane::testing {
namespace {

struct Slice {
  const char* arch;  // as llvm-objdump names it
  bool signatureNeeded;
};

void PrintTo(const Slice& slice, std::ostream* os) {
  *os << slice.arch;
}

class EachMacSlice : public ::testing::TestWithParam<Slice> {
 protected:
  void SetUp() override {
    file_ = releaseFile(kOsx);
    if (file_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }
  std::string objdump(const std::string& option) const {
    const ChildResult r = runProgram(
        {"/usr/bin/llvm-objdump", "--macho", option, std::string("--arch=") + GetParam().arch, file_});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  std::string file_;
};

std::set<std::string> matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

TEST(MacFile, HoldsAnIntelAndAnAppleSiliconSlice) {
  const std::string file = releaseFile(kOsx);
  if (file.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  const ChildResult r = runProgram({"/usr/bin/llvm-objdump", "--macho", "--universal-headers", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("nfat_arch 2\n"), std::string::npos) << r.out;
  EXPECT_EQ(matches(r.out, R"(\narchitecture (\S+)\n)"), (std::set<std::string>{"x86_64", "arm64"})) << r.out;
}

TEST_P(EachMacSlice, LinksLibSystemAloneForMacOs11) {
  const std::string headers = objdump("--private-headers");
  EXPECT_NE(headers.find("EXECUTE"), std::string::npos) << headers;
  // Every library a command asks dyld to load, weakly, lazily or re-exported alike.
  EXPECT_EQ(
      matches(
          headers,
          R"(cmd LC_(?:LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB\n\s+cmdsize \d+\n\s+name (\S+))"),
      (std::set<std::string>{"/usr/lib/libSystem.B.dylib"}))
      << headers;
  EXPECT_NE(headers.find("cmd LC_MAIN"), std::string::npos) << headers;
  const std::regex build(
      R"(cmd LC_BUILD_VERSION\n\s+cmdsize \d+\n\s+platform (\S+)\n\s+sdk \S+\n\s+minos (\d+)\.(\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(headers, m, build)) << headers;
  EXPECT_EQ(m[1], "macos");
  EXPECT_LE(std::stoi(m[2]) * 100 + std::stoi(m[3]), 1100) << "minimum macOS " << m[2] << "." << m[3];
  if (GetParam().signatureNeeded) {
    EXPECT_NE(headers.find("cmd LC_CODE_SIGNATURE"), std::string::npos) << headers;
  }
}

TEST_P(EachMacSlice, ExportsOnlyItsEntryPoint) {
  const std::string trie = objdump("--exports-trie");
  EXPECT_EQ(matches(trie, R"(\n0x[0-9A-Fa-f]+\s+(\S+))"),
            (std::set<std::string>{"__mh_execute_header", "_main"}))
      << trie;
}

INSTANTIATE_TEST_SUITE_P(Osx, EachMacSlice, ::testing::Values(Slice{"x86_64", false}, Slice{"arm64", true}),
                         [](const auto& test) { return std::string(test.param.arch); });

// Mach-O numbers: little-endian in the file's own headers, big-endian in the universal header and in
// the code signature.
std::uint32_t little(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at))) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 1))) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 2))) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 3))) << 24;
}

std::uint32_t big(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at))) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 1))) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 2))) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b.at(at + 3)));
}

// The signature of the arm64 slice is ad hoc (no identity behind it) and each page's SHA-256 in its
// code directory is that of the slice as shipped: packaging edits the file after the link.
TEST(MacFile, TheArm64SignatureMatchesTheFile) {
  const std::string path = releaseFile(kOsx);
  if (path.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  std::ifstream in(path, std::ios::binary);
  const std::string fat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(big(fat, 0), 0xcafebabeu);
  std::string slice;
  for (std::uint32_t i = 0; i < big(fat, 4); ++i) {
    const std::size_t entry = 8 + 20 * i;
    if (big(fat, entry) == 0x0100000cu)
      slice = fat.substr(big(fat, entry + 8), big(fat, entry + 12));  // arm64
  }
  ASSERT_FALSE(slice.empty()) << "no arm64 slice";
  ASSERT_EQ(little(slice, 0), 0xfeedfacfu);
  std::size_t signature = 0;
  for (std::size_t n = 0, at = 32; n < little(slice, 16); ++n, at += little(slice, at + 4)) {
    if (little(slice, at) == 0x1d) signature = little(slice, at + 8);  // LC_CODE_SIGNATURE
  }
  ASSERT_NE(signature, 0u) << "no code signature";
  ASSERT_EQ(big(slice, signature), 0xfade0cc0u);  // an embedded signature
  int directories = 0;
  for (std::uint32_t i = 0; i < big(slice, signature + 8); ++i) {
    const std::size_t cd = signature + big(slice, signature + 16 + 8 * i);
    if (big(slice, cd) != 0xfade0c02u) continue;  // a code directory
    ++directories;
    EXPECT_NE(big(slice, cd + 12) & 0x2u, 0u) << "not ad hoc";
    const std::uint32_t hashes = big(slice, cd + 16);
    const std::uint32_t pages = big(slice, cd + 28);
    const std::uint32_t limit = big(slice, cd + 32);
    ASSERT_EQ(static_cast<unsigned char>(slice.at(cd + 37)), 2) << "not SHA-256";
    const std::size_t pageSize = std::size_t{1} << static_cast<unsigned char>(slice.at(cd + 39));
    EXPECT_EQ(pages, (limit + pageSize - 1) / pageSize);
    EXPECT_EQ(limit, signature);
    for (std::uint32_t p = 0; p < pages; ++p) {
      const std::size_t from = p * pageSize;
      const std::size_t length = std::min<std::size_t>(pageSize, limit - from);
      unsigned char digest[SHA256_DIGEST_LENGTH];
      SHA256(reinterpret_cast<const unsigned char*>(slice.data() + from), length, digest);
      ASSERT_EQ(slice.compare(cd + hashes + p * SHA256_DIGEST_LENGTH, SHA256_DIGEST_LENGTH,
                              reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH),
                0)
          << "page " << p << " of " << pages;
    }
  }
  EXPECT_GE(directories, 1);
}

}  // namespace
}  // namespace korvane::testing
