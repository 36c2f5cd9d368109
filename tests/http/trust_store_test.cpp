#include "http/trust_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/child_process.h"

namespace korvane::http {
namespace {

namespace fs = std::filesystem;

// Builds a distribution's certificate layout under a temporary root. Entries ending in "/" are
// folders; "a -> b" is a symbolic link a pointing to b; anything else is a file.
class FakeRoot {
 public:
  explicit FakeRoot(const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
      const auto arrow = entry.find(" -> ");
      if (arrow != std::string::npos) {
        const fs::path link = dir_.path() + entry.substr(0, arrow);
        fs::create_directories(link.parent_path());
        fs::create_symlink(entry.substr(arrow + 4), link);
      } else if (entry.back() == '/') {
        fs::create_directories(dir_.path() + entry);
      } else {
        const fs::path file = dir_.path() + entry;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "-----BEGIN CERTIFICATE-----\n";
      }
    }
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

struct Layout {
  const char* name;
  std::vector<std::string> entries;
  const char* certFile;  // SSL_CERT_FILE
  const char* certDir;   // SSL_CERT_DIR
  const char* bundle;    // expected, relative to the root unless it names the environment's value
  const char* folder;
};

TEST(TrustStore, EachDistributionLayoutIsFound) {
  const std::vector<std::string> debian = {"/etc/ssl/certs/ca-certificates.crt",
                                           "/etc/ssl/certs/9d04f354.0 -> ca-certificates.crt",
                                           "/usr/share/ca-certificates/mozilla/Some_Root.crt"};
  const std::vector<std::string> fedora = {"/etc/pki/tls/certs/ca-bundle.crt",
                                           "/etc/pki/tls/certs/ca-bundle.trust.crt",
                                           "/etc/ssl/certs -> ../pki/tls/certs"};
  const std::vector<Layout> layouts = {
      // Bundle and hash links from the same store: only the hashed folder is read.
      {"Debian/Ubuntu", debian, nullptr, nullptr, nullptr, "/etc/ssl/certs"},
      // /etc/ssl/certs is a link to a folder without hash links: the bundle.
      {"Fedora/RHEL", fedora, nullptr, nullptr, "/etc/pki/tls/certs/ca-bundle.crt", nullptr},
      {"CentOS/RHEL 7",
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", "/etc/pki/tls/"},
       nullptr,
       nullptr,
       "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
       nullptr},
      {"openSUSE",
       {"/etc/ssl/ca-bundle.pem", "/etc/ssl/certs/"},
       nullptr,
       nullptr,
       "/etc/ssl/ca-bundle.pem",
       nullptr},
      {"OpenELEC", {"/etc/pki/tls/cacert.pem"}, nullptr, nullptr, "/etc/pki/tls/cacert.pem", nullptr},
      {"Alpine", {"/etc/ssl/cert.pem", "/etc/ssl/certs/"}, nullptr, nullptr, "/etc/ssl/cert.pem", nullptr},
      {"SLES 11",
       {"/etc/ssl/certs/a1b2c3d4.1", "/etc/ssl/certs/Root.pem"},
       nullptr,
       nullptr,
       nullptr,
       "/etc/ssl/certs"},
      // Only a folder without hash links: used all the same (some TLS libraries read every file).
      {"folder of plain files",
       {"/etc/pki/tls/certs/Root.pem"},
       nullptr,
       nullptr,
       nullptr,
       "/etc/pki/tls/certs"},
      // Names almost like hashes are no hash links: the bundle is read.
      {"no hash links",
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/ssl/certs/9D04F354.0", "/etc/ssl/certs/9d04f354.x",
        "/etc/ssl/certs/9d04f35.0"},
       nullptr,
       nullptr,
       "/etc/ssl/certs/ca-certificates.crt",
       nullptr},
      // A folder where a bundle file should be is no bundle.
      {"nothing usable", {"/etc/ssl/cert.pem/"}, nullptr, nullptr, nullptr, nullptr},
      // The environment replaces the file or the folder; the other is still looked up.
      {"SSL_CERT_FILE", debian, "/company/ca.pem", nullptr, "/company/ca.pem", "/etc/ssl/certs"},
      {"SSL_CERT_DIR", fedora, nullptr, "/company/certs:/more", "/etc/pki/tls/certs/ca-bundle.crt",
       "/company/certs:/more"},
      {"both", debian, "/company/ca.pem", "/company/certs", "/company/ca.pem", "/company/certs"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    FakeRoot root(layout.entries);
    const TrustStore found = findTrustStore(root.path(), layout.certFile, layout.certDir);
    auto expected = [&](const char* want, const char* fromEnv) -> std::optional<std::string> {
      if (want == nullptr) return std::nullopt;
      return fromEnv != nullptr && std::string(want) == fromEnv ? std::string(want) : root.path() + want;
    };
    EXPECT_EQ(found.bundleFile, expected(layout.bundle, layout.certFile));
    EXPECT_EQ(found.folder, expected(layout.folder, layout.certDir));
  }
}

}  // namespace
}  // namespace korvane::http
