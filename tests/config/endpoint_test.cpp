/*
 * Checks how the service endpoint is chosen and which URLs are accepted for it.
 * getCalculatedServiceEndpoint takes the variable's value if there is one and otherwise derives an
 * address from the API endpoint. parseUrlScheme only reports the scheme or the parser's message;
 * the endpoint table shows the stricter choice on top, where ftp or a missing scheme is refused.
 */
#include "config/endpoint.h"

#include <gtest/gtest.h>

#include "config/url.h"
#include "support/child_process.h"

namespace korvane::config {
namespace {

using korvane::testing::ScopedEnv;

TEST(EndpointVariable, NameIsFormedFromTheHostLabel) {
  EXPECT_EQ(getCfEnvVarName("endpoint"), "CF_KORVANE_ENDPOINT");
  EXPECT_EQ(ServiceEndpointEnvVarName(), "CF_KORVANE_ENDPOINT");
  EXPECT_EQ(getCfEnvVarName("Trace-Level"), "CF_KORVANE_TRACE-LEVEL");
}

// One row of the table: an empty error means that endpoint is expected, otherwise the call must
// fail with exactly that text.
struct EndpointCase {
  const char* variable;  // null: unset
  std::string apiEndpoint;
  std::string endpoint;  // expected when error is empty
  std::string error;
};

TEST(CalculatedServiceEndpoint, ComesFromTheVariableOrTheApiEndpoint) {
  // A derived address has https even when the API endpoint has http, while a value from the
  // variable keeps its http. localhost:8080 is refused because the part before the colon reads as
  // a scheme, and the unclosed bracket keeps the parser's message instead of Invalid URL.
  const EndpointCase cases[] = {
      // Derived: the API host's first label gives way to ours; port and path stay.
      {nullptr, "https://api.example.com", "https://korvane.example.com", ""},
      {nullptr, "https://api.sys.example.com:8443/v2", "https://korvane.sys.example.com:8443/v2", ""},
      {nullptr, "http://api.example.com", "https://korvane.example.com", ""},
      {"", "https://api.example.com", "https://korvane.example.com", ""},  // empty counts as unset
      {nullptr, "", "", "You must log in to Nubivex."},
      {"", "", "", "You must log in to Nubivex."},
      // An API endpoint without any domain cannot give a service address.
      {nullptr, "https://localhost:8080", "", "Invalid URL: https://localhost:8080"},
      // From the variable: used exactly as written, whatever the API endpoint.
      {"https://svc.local:9443", "", "https://svc.local:9443", ""},
      {"HTTPS://svc.local:9443/base/", "https://api.example.com", "HTTPS://svc.local:9443/base/", ""},
      {"http://127.0.0.1:8080", "https://api.example.com", "http://127.0.0.1:8080", ""},
      {"ftp://svc.local", "https://api.example.com", "", "Invalid URL: ftp://svc.local"},
      {"svc.local", "https://api.example.com", "", "Invalid URL: svc.local"},
      {"localhost:8080", "", "", "Invalid URL: localhost:8080"},
      {"http://[::1", "https://api.example.com", "", R"(parse "http://[::1": missing ']' in host)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " / " + c.apiEndpoint);
    // A name of its own keeps the caller's real CF_KORVANE_ENDPOINT out of the test.
    ScopedEnv env("KORVANE_TEST_ENDPOINT", c.variable);
    const auto result = getCalculatedServiceEndpoint("KORVANE_TEST_ENDPOINT", c.apiEndpoint);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.err->text();
      EXPECT_EQ(result.value, c.endpoint);
    } else {
      ASSERT_FALSE(result.ok()) << result.value;
      EXPECT_EQ(result.err->text(), c.error);
      EXPECT_EQ(result.value, "");
    }
  }
}

TEST(UrlCheck, GivesTheSchemeOrTheParserMessage) {
  // Acceptance here says nothing about use as an endpoint: svc.local gives an empty scheme and
  // localhost:8080 the scheme localhost, both refused above. A colon after a slash, as in x/a:b,
  // starts no scheme.
  const std::pair<std::string, std::string> accepted[] = {
      {"https://svc.local:9443", "https"},
      {"HTTPS://svc.local/base/", "https"},
      {"http://[fe80::1%25en0]:80", "http"},
      {"http://%c3%a9.com", "http"},
      {"http://u:p@h/a%20b?q=%zz#frag", "http"},  // the query is not checked
      {"svc.local", ""},
      {"/a:b", ""},
      {"x/a:b", ""},
      {"localhost:8080", "localhost"},
      {"a:b/c", "a"},
  };
  for (const auto& [url, scheme] : accepted) {
    const auto result = parseUrlScheme(url);
    ASSERT_TRUE(result.ok()) << url << ": " << result.err->text();
    EXPECT_EQ(result.value, scheme) << url;
  }
  // A broken escape fails in the host, user info, path and fragment, unlike in the query. In a
  // host name %41 is refused although it is well formed, while the non-ASCII %c3%a9 passes above.
  // A scheme cannot begin with a digit, so 1x:y/w counts as a path with a colon in its first
  // segment.
  const std::pair<std::string, std::string> refused[] = {
      {"http://host:port", R"(parse "http://host:port": invalid port ":port" after host)"},
      {"http://[::1]x", R"(parse "http://[::1]x": invalid port "x" after host)"},
      {"http://a b.com", R"(parse "http://a b.com": invalid character " " in host name)"},
      {"http://%41.com", R"(parse "http://%41.com": invalid URL escape "%41")"},
      {"http://[fe80::1%en0]", R"(parse "http://[fe80::1%en0]": invalid URL escape "%en")"},
      {"https://svc/%zz", R"(parse "https://svc/%zz": invalid URL escape "%zz")"},
      {"https://svc/%4", R"(parse "https://svc/%4": invalid URL escape "%4")"},
      {"https://svc#%zz", R"(parse "https://svc#%zz": invalid URL escape "%zz")"},
      {"https://u r@svc", R"(parse "https://u r@svc": net/url: invalid userinfo)"},
      {"http://u:p%zz@h", R"(parse "http://u:p%zz@h": invalid URL escape "%zz")"},
      {":foo", R"(parse ":foo": missing protocol scheme)"},
      {"1x:y/w", R"(parse "1x:y/w": first path segment in URL cannot contain colon)"},
      {"http://x\n", R"(parse "http://x\n": net/url: invalid control character in URL)"},
  };
  for (const auto& [url, error] : refused) {
    const auto result = parseUrlScheme(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.err->text(), error);
  }
}

}  // namespace
}  // namespace korvane::config
