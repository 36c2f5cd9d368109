#pragma once
// The names a server certificate is issued for, and the check of a host against them as the service's
// other clients (Go programs) make it: subject alternative names only (DNS names and addresses), never
// the subject's common name; a wildcard stands for one whole leftmost label. With the texts they give
// when the names do not fit.
#include <string>
#include <string_view>
#include <vector>

namespace korvane::http {

struct CertificateNames {
  bool hasSanExtension = false;        // the certificate carries a subject alternative name extension
  std::vector<std::string> dnsNames;   // as issued, e.g. "*.example.com"
  std::vector<std::string> addresses;  // in their text form, e.g. "127.0.0.1", "::1"
  std::string commonName;              // of the subject
};

// True when the certificate is for host: an address (IPv4, or IPv6 with or without brackets) among
// the addresses, or a name that one of the DNS names matches without regard to case.
bool certificateFits(const CertificateNames& names, std::string_view host);

// The text of a certificate that does not fit host, e.g.
// "x509: certificate is valid for a.test, b.test, not c.test".
std::string hostMismatchText(const CertificateNames& names, std::string_view host);

}  // namespace korvane::http
