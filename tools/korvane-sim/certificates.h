#pragma once
// Certificates for serving HTTPS on the loopback interface: a fresh certificate authority and a server
// certificate for 127.0.0.1, ::1 and localhost signed by it, so a client can trust the service through
// its CA file alone (SSL_CERT_FILE).
#include <string>

namespace korvane::sim {

struct CertificateFiles {
  std::string caFile;    // the CA certificate, PEM
  std::string certFile;  // the server certificate, PEM
  std::string keyFile;   // the server's private key, PEM, readable by the owner only
};

// Writes ca.pem, server.pem and key.pem (the key readable by the owner only) into `dir`, created if
// missing (an existing one must be a folder of the user's, not a link); the files are made anew, never
// through a link. Throws std::runtime_error.
CertificateFiles createCertificates(const std::string& dir);

}  // namespace korvane::sim
