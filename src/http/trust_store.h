#pragma once
// Where the certificates that HTTPS trusts are found, as programs of the host CLI's language find
// them on Linux: SSL_CERT_FILE names the bundle file, SSL_CERT_DIR the certificate folder(s);
// otherwise the first bundle file that exists among the places distributions put it, and the
// first usual certificate folder. A folder of hash-named links lets the TLS library read only the
// issuer it needs instead of parsing a whole bundle, so when nothing is named in the environment
// and such a folder exists, it is used alone (distributions build both from the same store).
// On macOS (trust_store_macos.cpp) the Mac's own trust settings apply: only SSL_CERT_FILE and
// SSL_CERT_DIR name a store there.
#include <optional>
#include <string>

namespace korvane::http {

struct TrustStore {
  std::optional<std::string> bundleFile;  // one file of PEM certificates
  std::optional<std::string> folder;      // certificate folder(s), ':' between several
};

// root is prepended to every built-in location ("" on a real system). certFile and certDir are the
// values of SSL_CERT_FILE and SSL_CERT_DIR, null when unset or empty. Both members are empty when
// nothing was found: the HTTP library's own default then applies.
TrustStore findTrustStore(const std::string& root, const char* certFile, const char* certDir);

}  // namespace korvane::http
