/*
 * Loads libcurl at run time and fills a table of its functions. The first name that opens is used;
 * its functions are resolved, its version is checked against the system's floor, and only then is
 * it initialised. Each failure along the way is returned as a text in error, so a caller must find
 * that empty before using api.
 */
#include "http/curl_loader.h"

#include <dlfcn.h>

#include <string>

namespace korvane::http {
namespace {

// missing is written only while empty, so over a run of calls it keeps the first name not found.
template <class F>
bool resolve(void* lib, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (fn == nullptr && missing.empty()) missing = name;
  return fn != nullptr;
}

}  // namespace

CurlLibrary loadCurl(std::initializer_list<const char*> sonames, const CurlSystem& system) {
  CurlLibrary loaded;
  void* lib = nullptr;
  const char* soname = nullptr;
  for (const char* name : sonames) {
    // RTLD_NOW binds the library's undefined functions at once, so an unusable one fails here and
    // the next name is tried, rather than failing in the middle of a transfer. RTLD_LOCAL keeps
    // its symbols from resolving those of libraries loaded later.
    lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr) {
      soname = name;
      break;
    }
  }
  if (lib == nullptr) {
    std::string tried;
    for (const char* name : sonames) tried += (tried.empty() ? "" : " or ") + std::string(name);
    loaded.error = "libcurl (" + tried + ") " + system.whenMissing;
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
  // This must come before version_info is called below, as any of these pointers may be null until
  // ok is known.
  if (!ok) {
    loaded.error =
        std::string(soname) + " lacks " + missing + ": libcurl " + system.floorText + " or newer is needed";
    return loaded;
  }
  // Libraries older than 7.80 cannot word their URL errors: the exchange's own text stands in.
  a.url_strerror = reinterpret_cast<decltype(a.url_strerror)>(dlsym(lib, "curl_url_strerror"));
  if (a.url_strerror == nullptr) a.url_strerror = &urlErrorText;
  const curl_version_info_data* info = a.version_info(CURLVERSION_NOW);
  if (info == nullptr) {
    loaded.error = std::string(soname) + " does not report its version: libcurl " + system.floorText +
                   " or newer is needed";
    return loaded;
  }
  if (auto tooOld = checkCurlVersion(info->version_num, info->version, system.floor, system.floorText)) {
    loaded.error = *tooOld;
    return loaded;
  }
  // The system's floor may lie below kCurlFloor. A library at 7.79.1 (0x074f01) that passes such a
  // floor is under 0x075500, so restrictProtocols will use bit masks.
  loaded.protocolsAsText = info->version_num >= kCurlFloor;
  if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = "libcurl could not be initialised";
  }
  // The library stays open: the pointers in api are valid only while it is loaded.
  return loaded;
}

}  // namespace korvane::http
