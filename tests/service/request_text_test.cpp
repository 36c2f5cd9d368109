/*
 * Pins down the text made from requests and headers for display, and the encoding of names put
 * into a URL path. One sample request with a token goes through sanitize and on to the curl form;
 * the other tests use small inputs of their own or tables of input and expected output.
 */
#include <gtest/gtest.h>

#include "service/path_segment.h"
#include "service/request_text.h"

namespace korvane::service {
namespace {

Request requestWithToken() {
  Request r;
  r.Method = "POST";
  r.Url = "https://svc.example.com/v1/G/update/";
  r.Body = R"({"label":"x"})";
  r.Header.Set("Accept", "application/json");
  r.Header.Set("Authorization", "bearer secret");
  r.Header.Set("Accept-Language", "fr");
  // The two spellings fall under one canonical name, which is why the curl form lists X-Multi
  // twice.
  r.Header.Add("X-Multi", "one");
  r.Header.Add("x-multi", "two");
  return r;
}

TEST(Http, SanitizeHidesTheTokenInACopyWithoutBody) {
  const Request original = requestWithToken();
  const Request shown = sanitize(original);
  EXPECT_EQ(shown.Header.Get("Authorization"), "[PRIVATE DATA HIDDEN]");
  EXPECT_EQ(shown.Method, "POST");
  EXPECT_EQ(shown.Url, original.Url);
  EXPECT_FALSE(shown.Body);
  EXPECT_EQ(original.Header.Get("Authorization"), "bearer secret");  // the original is untouched
  EXPECT_TRUE(original.Body);

  // Without an Authorization header there is nothing to hide, so the body stays; above, the token
  // made it go.
  Request noToken;
  noToken.Body = "b";
  noToken.Header.Set("Accept", "application/json");
  EXPECT_EQ(sanitize(noToken).Body, "b");  // returned as it is
}

TEST(Http, CurlFormListsEveryValue) {
  // Headers come out in the order they were added: sorted by name, Accept-Language would precede
  // Authorization.
  EXPECT_EQ(getHeadersForCurl(sanitize(requestWithToken())),
            "-H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]' "
            "-H 'Accept-Language: fr' -H 'X-Multi: one' -H 'X-Multi: two'");
  EXPECT_EQ(getHeadersForCurl(Request{}), "");
}

TEST(Http, MeaningfulHeadersLeaveOutTheBlacklist) {
  HeaderMap h;
  for (const char* name :
       {"Content-Type", "Date", "Connection", "X-Client-Ip", "X-Global-Transaction-Id", "X-Cf-Requestid"}) {
    h.Set(name, "v");
  }
  EXPECT_EQ(renderMeaningfulHeaders(h), "");
  // Values of one name are joined by a comma, different names by a semicolon.
  h.Add("X-Backside-Transport", "FAIL FAIL");
  h.Add("Set-Cookie", "a=1");
  h.Add("Set-Cookie", "b=2");
  EXPECT_EQ(renderMeaningfulHeaders(h), "X-Backside-Transport: FAIL FAIL; Set-Cookie: a=1, b=2");
  EXPECT_EQ(renderMeaningfulHeaders(HeaderMap{}), "");
}

TEST(Http, CanonicalHeaderKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"content-type", "Content-Type"},
      {"X-CF-REQUESTID", "X-Cf-Requestid"},
      {"x-global-transaction-id", "X-Global-Transaction-Id"},
      {"date", "Date"},
      {"bad name", "bad name"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(http::canonicalHeaderKey(in), out) << in;
  }
}

TEST(PathSegment, EncodesEverythingThatCouldLeaveTheSegment) {
  // A segment of just one or two dots would be resolved as a path step, so its dots are encoded;
  // in "../x" encoding the slash is enough. The case with a NUL states its length of 4, or the
  // string would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"my-label_1.0~x", "my-label_1.0~x"},
      {"a:b@c&d=e+f$g", "a:b@c&d=e+f$g"},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"a?b#c", "a%3Fb%23c"},
      {"100%", "100%25"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},
      {"../x", "..%2Fx"},
      {"a;b,c'()*!", "a%3Bb%2Cc%27%28%29%2A%21"},
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
      {std::string("a\0b\n", 4), "a%00b%0A"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(pathSegment(in), out) << in;
  }
}

}  // namespace
}  // namespace korvane::service
