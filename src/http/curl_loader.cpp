#include "http/curl_loader.h"

#include <dlfcn.h>

#include <string>

namespace korvane::http {
namespace {

constexpr const char* kInstallHint =
    "install your distribution's libcurl package (libcurl4 on Debian, Ubuntu and openSUSE, "
    "libcurl on Fedora and RHEL)";

template <class F>
bool resolve(void* lib, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (fn == nullptr && missing.empty()) missing = name;
  return fn != nullptr;
}

}  // namespace

CurlLibrary loadCurl(std::initializer_list<const char*> sonames) {
  CurlLibrary loaded;
  void* lib = nullptr;
  const char* soname = nullptr;
  for (const char* name : sonames) {
    lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr) {
      soname = name;
      break;
    }
  }
  if (lib == nullptr) {
    std::string tried;
    for (const char* name : sonames) tried += (tried.empty() ? "" : " or ") + std::string(name);
    loaded.error = "libcurl (" + tried + ") is not installed: " + kInstallHint;
    return loaded;
  }
  CurlApi& a = loaded.api;
  std::string missing;
  // Each is resolved even after a failure so that the first missing name is reported.
  bool ok = resolve(lib, "curl_global_init", a.global_init, missing);
  ok &= resolve(lib, "curl_version_info", a.version_info, missing);
  ok &= resolve(lib, "curl_easy_init", a.easy_init, missing);
  ok &= resolve(lib, "curl_easy_setopt", a.easy_setopt, missing);
  ok &= resolve(lib, "curl_easy_perform", a.easy_perform, missing);
  ok &= resolve(lib, "curl_easy_getinfo", a.easy_getinfo, missing);
  ok &= resolve(lib, "curl_easy_cleanup", a.easy_cleanup, missing);
  ok &= resolve(lib, "curl_easy_strerror", a.easy_strerror, missing);
  ok &= resolve(lib, "curl_slist_append", a.slist_append, missing);
  ok &= resolve(lib, "curl_slist_free_all", a.slist_free_all, missing);
  ok &= resolve(lib, "curl_url", a.url, missing);
  ok &= resolve(lib, "curl_url_set", a.url_set, missing);
  ok &= resolve(lib, "curl_url_cleanup", a.url_cleanup, missing);
  ok &= resolve(lib, "curl_url_strerror", a.url_strerror, missing);
  if (!ok) {
    loaded.error =
        std::string(soname) + " lacks " + missing + ": libcurl " + kCurlFloorText + " or newer is needed";
    return loaded;
  }
  const curl_version_info_data* info = a.version_info(CURLVERSION_NOW);
  if (info == nullptr) {
    loaded.error = std::string(soname) + " does not report its version: libcurl " + kCurlFloorText +
                   " or newer is needed";
    return loaded;
  }
  if (auto tooOld = checkCurlVersion(info->version_num, info->version)) {
    loaded.error = *tooOld;
    return loaded;
  }
  if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = "libcurl could not be initialised";
  }
  return loaded;
}

}  // namespace korvane::http
