// The bit masks of the older protocol restrictions are deprecated in these headers.
#define CURL_DISABLE_DEPRECATION
#include "http/curl_loader.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace korvane::http {
namespace {

// A system whose libcurl is a package of its own, of a version that takes protocol restrictions as
// text (the Linux files once loaded the distribution's this way).
constexpr CurlSystem kLinuxCurl{
    "is not installed: install your distribution's libcurl package (libcurl4 on Debian, Ubuntu and "
    "openSUSE, libcurl on Fedora and RHEL)",
    kCurlFloor, kCurlFloorText};

TEST(CurlLibrary, AMissingLibraryNamesWhatToInstall) {
  const CurlLibrary l = loadCurl({"libkorvane-absent.so.4", "libkorvane-absent-too.so.4"}, kLinuxCurl);
  EXPECT_EQ(l.error,
            "libcurl (libkorvane-absent.so.4 or libkorvane-absent-too.so.4) is not installed: "
            "install your distribution's libcurl package (libcurl4 on Debian, Ubuntu and "
            "openSUSE, libcurl on Fedora and RHEL)");
}

TEST(CurlLibrary, TheSecondSonameIsTriedAndTheInstalledLibraryPasses) {
  const CurlLibrary l = loadCurl({"libkorvane-absent.so.4", "libcurl.so.4"}, kLinuxCurl);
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

TEST(CurlLibrary, MacOsTakesTheLibraryOfItsOldestRelease) {
  EXPECT_EQ(checkCurlVersion(0x074001, "7.64.1", kMacCurl.floor, kMacCurl.floorText), std::nullopt);
  EXPECT_EQ(checkCurlVersion(0x073e00, "7.62.0", kMacCurl.floor, kMacCurl.floorText),
            "libcurl 7.62.0 is too old: version 7.64.1 or newer is needed");
  const CurlLibrary l = loadCurl({"/usr/lib/libkorvane-absent.4.dylib"}, kMacCurl);
  EXPECT_EQ(l.error,
            "libcurl (/usr/lib/libkorvane-absent.4.dylib) could not be loaded: it is part of "
            "macOS 11 and later");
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

// What a library was asked to set, each value as text ("2" for a number).
std::vector<std::pair<CURLoption, std::string>> setValues;

CURLcode recordingSetopt(CURL*, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    setValues.emplace_back(option, std::to_string(va_arg(args, long)));
  } else {
    setValues.emplace_back(option, va_arg(args, const char*));
  }
  va_end(args);
  return CURLE_OK;
}

// A library too old for the restrictions as text gets them as bit masks: a redirect from HTTPS is
// still held to HTTPS, never left unrestricted.
TEST(CurlLibrary, ProtocolRestrictionsFitTheLibrary) {
  const std::string http = std::to_string(CURLPROTO_HTTP | CURLPROTO_HTTPS);
  const std::string https = std::to_string(CURLPROTO_HTTPS);
  struct Case {
    bool asText;
    bool startedOnHttps;
    std::vector<std::pair<CURLoption, std::string>> expected;
  };
  const std::vector<Case> cases = {
      {true, true, {{CURLOPT_PROTOCOLS_STR, "http,https"}, {CURLOPT_REDIR_PROTOCOLS_STR, "https"}}},
      {true, false, {{CURLOPT_PROTOCOLS_STR, "http,https"}, {CURLOPT_REDIR_PROTOCOLS_STR, "http,https"}}},
      {false, true, {{CURLOPT_PROTOCOLS, http}, {CURLOPT_REDIR_PROTOCOLS, https}}},
      {false, false, {{CURLOPT_PROTOCOLS, http}, {CURLOPT_REDIR_PROTOCOLS, http}}},
  };
  for (const auto& c : cases) {
    setValues.clear();
    CurlLibrary library;
    library.protocolsAsText = c.asText;
    CheckedOptions o(&recordingSetopt, &fakeStrerror, nullptr);
    restrictProtocols(o, library, c.startedOnHttps);
    EXPECT_EQ(o.failure(), std::nullopt);
    EXPECT_EQ(setValues, c.expected) << "as text " << c.asText << ", on HTTPS " << c.startedOnHttps;
  }
}

}  // namespace
}  // namespace korvane::http
