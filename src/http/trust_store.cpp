#include "http/trust_store.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <string_view>

namespace korvane::http {
namespace {

constexpr std::array kBundleFiles = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6 and later
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
    "/etc/ssl/cert.pem",                                  // Alpine
};

constexpr std::array kFolders = {
    "/etc/ssl/certs",      // SLES 10 and 11, and the hashed folder of most others
    "/etc/pki/tls/certs",  // Fedora, RHEL
};

bool isFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "9d04f354.0": eight hex digits, a dot, a sequence number.
bool isHashName(std::string_view name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool digit = c >= '0' && c <= '9';
    const bool hex = digit || (c >= 'a' && c <= 'f');
    if (i < 8 ? !hex : (i > 8 && !digit)) return false;
  }
  return true;
}

bool holdsHashLinks(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (isHashName(entry->d_name)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

TrustStore findTrustStore(const std::string& root, const char* certFile, const char* certDir) {
  TrustStore store;
  if (certFile != nullptr) {
    store.bundleFile = certFile;
  } else {
    for (const char* file : kBundleFiles) {
      if (isFile(root + file)) {
        store.bundleFile = root + file;
        break;
      }
    }
  }
  if (certDir != nullptr) {
    store.folder = certDir;
    return store;
  }
  for (const char* folder : kFolders) {
    if (holdsHashLinks(root + folder)) {
      store.folder = root + folder;
      if (certFile == nullptr) store.bundleFile.reset();  // the fast path holds the same store
      return store;
    }
  }
  // A folder without hash links serves only where there is no bundle (TLS libraries that read
  // every file of the folder can still use it).
  if (!store.bundleFile) {
    for (const char* folder : kFolders) {
      if (isFolder(root + folder)) {
        store.folder = root + folder;
        break;
      }
    }
  }
  return store;
}

}  // namespace korvane::http
