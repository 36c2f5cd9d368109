// The guard every test program carries: it must stay in the way of the libraries the plug-in loads,
// or a test that reaches past the machine would pass unnoticed. Each attempt below would stay on
// this machine even without the guard ("localhost", 0.0.0.0).
#include "support/loopback_guard.h"

#include <dlfcn.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>

#include "http/curl_library.h"
#include "support/child_process.h"

namespace korvane::testing {
namespace {

TEST(LoopbackGuard, AddressesAndUrls) {
  for (const char* host : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(isLoopbackAddress(host)) << host;
  }
  for (const char* host : {"", "localhost", "0.0.0.0", "10.0.0.1", "128.0.0.1", "::", "::2",
                           "::ffff:10.0.0.1", "korvane.sys.example.com"}) {
    EXPECT_FALSE(isLoopbackAddress(host)) << host;
  }
  for (const char* url : {"https://127.0.0.1:1", "https://127.0.0.1:8443/v1/x?y", "http://[::1]:80/",
                          "https://user@127.0.0.1/"}) {
    EXPECT_TRUE(isLoopbackUrl(url)) << url;
  }
  for (const char* url :
       {"", "127.0.0.1:80", "https://korvane.sys.example.com", "https://localhost:1",
        "https://127.0.0.1.example.com/", "https://example.com/?h=127.0.0.1", "https://[::1"}) {
    EXPECT_FALSE(isLoopbackUrl(url)) << url;
  }
}

TEST(LoopbackGuard, LibrariesFindTheGuardFirst) {
  // What a library loaded at run time binds to: the guard's functions, not the C library's.
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "getaddrinfo"), reinterpret_cast<void*>(&::getaddrinfo));
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "connect"), reinterpret_cast<void*>(&::connect));
}

TEST(LoopbackGuard, EndsTheChildAndFailsTheTest) {
  ChildResult lookup;
  EXPECT_NONFATAL_FAILURE(
      lookup = runInChild([] {
        auto* found = reinterpret_cast<decltype(&::getaddrinfo)>(::dlsym(RTLD_DEFAULT, "getaddrinfo"));
        addrinfo* result = nullptr;
        return found("localhost", "80", nullptr, &result);
      }),
      "reached outside loopback");
  EXPECT_EQ(lookup.status, kLeftLoopbackStatus);
  EXPECT_EQ(lookup.err,
            std::string(kLeftLoopbackMarker) +
                "lookup of the host name \"localhost\": a test may only reach 127.0.0.0/8 and ::1\n");

  // The HTTP library the plug-in loads, sending to an address outside 127.0.0.0/8.
  ChildResult request;
  EXPECT_NONFATAL_FAILURE(request = runInChild([] {
                            const http::CurlApi& c = http::curl().api;
                            CURL* h = c.easy_init();
                            c.easy_setopt(h, CURLOPT_URL, "http://0.0.0.0:1/");
                            return static_cast<int>(c.easy_perform(h));
                          }),
                          "reached outside loopback");
  EXPECT_EQ(request.status, kLeftLoopbackStatus);
  EXPECT_EQ(request.err.rfind(kLeftLoopbackMarker, 0), 0u) << request.err;
  EXPECT_NE(request.err.find("0.0.0.0"), std::string::npos) << request.err;
}

}  // namespace
}  // namespace korvane::testing
