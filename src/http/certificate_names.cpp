#include "http/certificate_names.h"

#include "http/ip_address.h"
#include "text/ascii.h"

namespace korvane::http {
namespace {

std::string_view withoutBrackets(std::string_view host) {
  if (host.size() >= 3 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::vector<std::string_view> labels(std::string_view name) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const auto dot = name.find('.', from);
    parts.push_back(name.substr(from, dot == std::string_view::npos ? dot : dot - from));
    if (dot == std::string_view::npos) return parts;
    from = dot + 1;
  }
}

// A DNS name of the certificate against a host name, both in lower case: label by label, a "*" only
// as the whole first label, standing for exactly one label; a trailing dot of the host ignored.
bool nameMatches(std::string pattern, std::string host) {
  pattern = text::asciiLower(pattern);
  host = text::asciiLower(host);
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (pattern.empty() || host.empty()) return false;
  const auto want = labels(pattern), have = labels(host);
  if (want.size() != have.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (i == 0 && want[i] == "*") continue;
    if (want[i] != have[i]) return false;
  }
  return true;
}

}  // namespace

bool certificateFits(const CertificateNames& names, std::string_view host) {
  const std::string_view candidate = withoutBrackets(host);
  if (const auto address = ipAddressBytes(candidate)) {
    for (const auto& issued : names.addresses) {
      if (ipAddressBytes(issued) == address) return true;
    }
    return false;
  }
  for (const auto& issued : names.dnsNames) {
    if (nameMatches(issued, std::string(host))) return true;
  }
  return false;
}

std::string hostMismatchText(const CertificateNames& names, std::string_view host) {
  const std::string candidate(withoutBrackets(host));
  if (!names.hasSanExtension && nameMatches(names.commonName, std::string(host))) {
    return "x509: certificate relies on legacy Common Name field, use SANs instead";
  }
  // An address is named without its brackets, a name as it was asked for.
  std::string valid;
  std::string shown(host);
  if (ipAddressBytes(candidate)) {
    shown = candidate;
    if (names.addresses.empty()) {
      return "x509: cannot validate certificate for " + shown + " because it doesn't contain any IP SANs";
    }
    for (const auto& address : names.addresses) valid += (valid.empty() ? "" : ", ") + address;
  } else {
    for (const auto& name : names.dnsNames) valid += (valid.empty() ? "" : ", ") + name;
  }
  if (valid.empty()) return "x509: certificate is not valid for any names, but wanted to match " + shown;
  return "x509: certificate is valid for " + valid + ", not " + shown;
}

}  // namespace korvane::http
