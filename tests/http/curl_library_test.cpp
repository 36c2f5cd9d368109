#include "http/curl_loader.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <vector>

namespace korvane::http {
namespace {

TEST(CurlLibrary, AMissingLibraryNamesWhatToInstall) {
  const CurlLibrary l = loadCurl({"libkorvane-absent.so.4", "libkorvane-absent-too.so.4"});
  EXPECT_EQ(l.error,
            "libcurl (libkorvane-absent.so.4 or libkorvane-absent-too.so.4) is not installed: "
            "install your distribution's libcurl package (libcurl4 on Debian, Ubuntu and "
            "openSUSE, libcurl on Fedora and RHEL)");
}

TEST(CurlLibrary, TheSecondSonameIsTriedAndTheInstalledLibraryPasses) {
  const CurlLibrary l = loadCurl({"libkorvane-absent.so.4", "libcurl.so.4"});
  EXPECT_EQ(l.error, "");
  EXPECT_NE(l.api.easy_setopt, nullptr);
}

TEST(CurlLibrary, ALibraryOlderThanTheFloorIsRefused) {
  EXPECT_EQ(checkCurlVersion(0x075400, "7.84.0"),
            "libcurl 7.84.0 is too old: version 7.85.0 or newer is needed");
  EXPECT_EQ(checkCurlVersion(0x074a00, "7.74.0"),
            "libcurl 7.74.0 is too old: version 7.85.0 or newer is needed");
  EXPECT_EQ(checkCurlVersion(0x075500, "7.85.0"), std::nullopt);
  EXPECT_EQ(checkCurlVersion(0x080b00, "8.11.0"), std::nullopt);
}

// A library that refuses one option, and records what it was asked to set.
std::vector<CURLoption> setOptions;
CURLoption refusedOption;

CURLcode fakeSetopt(CURL*, CURLoption option, ...) {
  setOptions.push_back(option);
  return option == refusedOption ? CURLE_UNKNOWN_OPTION : CURLE_OK;
}

const char* fakeStrerror(CURLcode rc) {
  return rc == CURLE_UNKNOWN_OPTION ? "An unknown option was passed in to libcurl" : "?";
}

TEST(CurlLibrary, TheFirstRefusedSettingStopsTheRest) {
  setOptions.clear();
  refusedOption = CURLOPT_REDIR_PROTOCOLS_STR;
  CheckedOptions o(&fakeSetopt, &fakeStrerror, nullptr);
  o.set(CURLOPT_URL, "CURLOPT_URL", "https://example.test/");
  EXPECT_EQ(o.failure(), std::nullopt);
  o.set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", "https");
  o.set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 1L);
  EXPECT_EQ(o.failure(),
            "the HTTP library refused the setting CURLOPT_REDIR_PROTOCOLS_STR: An "
            "unknown option was passed in to libcurl");
  EXPECT_EQ(setOptions, (std::vector<CURLoption>{CURLOPT_URL, CURLOPT_REDIR_PROTOCOLS_STR}));
}

}  // namespace
}  // namespace korvane::http
