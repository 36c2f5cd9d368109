// macOS: the system's libcurl verifies against the Mac's own trust settings, as every program there
// does, so no bundle file or folder is looked for. SSL_CERT_FILE and SSL_CERT_DIR still name a bundle
// file and a certificate folder when set: they replace the system's trust for this process, as they do
// on Linux (a service with an authority of its own, such as a rehearsal of the service, is reached
// without changing the Mac's settings).
#include "http/trust_store.h"

namespace korvane::http {

TrustStore findTrustStore(const std::string&, const char* certFile, const char* certDir) {
  TrustStore store;
  if (certFile != nullptr) store.bundleFile = certFile;
  if (certDir != nullptr) store.folder = certDir;
  return store;
}

}  // namespace korvane::http
