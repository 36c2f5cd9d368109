// A certificate that is not for the host asked, worded as a Go client words it: the legacy Common
// Name text only when that name would have matched, and the kind of name (address or host name) the
// client asked for.
#include <gtest/gtest.h>

#include "http/certificate_names.h"

namespace korvane::http {
namespace {

TEST(CertificateNames, ANameThatDoesNotMatchIsWordedAsGoWordsIt) {
  struct Case {
    const char* what;
    CertificateNames names;
    const char* host;
    const char* go;
  };
  const Case cases[] = {
      {"no alternative names, an address asked",
       {false, {}, {}, "loopback"},
       "127.0.0.1",
       "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs"},
      {"no alternative names, a name asked",
       {false, {}, {}, "loopback"},
       "localhost",
       "x509: certificate is not valid for any names, but wanted to match localhost"},
      {"no alternative names, the common name matches",
       {false, {}, {}, "LocalHost"},
       "localhost",
       "x509: certificate relies on legacy Common Name field, use SANs instead"},
      {"no alternative names, a wildcard common name matches",
       {false, {}, {}, "*.example.test"},
       "api.example.test",
       "x509: certificate relies on legacy Common Name field, use SANs instead"},
      {"alternative names that leave out the common name",
       {true, {"other.test"}, {}, "localhost"},
       "localhost",
       "x509: certificate is valid for other.test, not localhost"},
      {"names but no address",
       {true, {"other.test"}, {}, "127.0.0.1"},
       "127.0.0.1",
       "x509: cannot validate certificate for 127.0.0.1 because it doesn't contain any IP SANs"},
      {"other addresses",
       {true, {}, {"10.0.0.1", "::2"}, ""},
       "::1",
       "x509: certificate is valid for 10.0.0.1, ::2, not ::1"},
      {"addresses but no name",
       {true, {}, {"127.0.0.1"}, ""},
       "localhost",
       "x509: certificate is not valid for any names, but wanted to match localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(certificateFits(c.names, c.host));
    EXPECT_EQ(hostMismatchText(c.names, c.host), c.go);
  }
}

// The names a certificate is for: alternative names only, a wildcard for one whole first label,
// addresses compared as addresses (an IPv4 address and its mapped IPv6 form are one).
TEST(CertificateNames, AHostFitsByItsAlternativeNamesAlone) {
  const CertificateNames names{
      true, {"api.example.test", "*.apps.example.test"}, {"127.0.0.1", "::1"}, "other.test"};
  for (const char* host : {"api.example.test", "API.Example.Test.", "web.apps.example.test", "127.0.0.1",
                           "::1", "[::1]", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(certificateFits(names, host)) << host;
  }
  for (const char* host : {"other.test", "example.test", "a.b.apps.example.test", "apps.example.test",
                           "127.0.0.2", "[::2]", ""}) {
    EXPECT_FALSE(certificateFits(names, host)) << host;
  }
}

}  // namespace
}  // namespace korvane::http
