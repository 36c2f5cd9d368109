// libcurl of the user's machine (libcurl.so.4, else libcurl-gnutls.so.4), loaded when the first
// request goes out.
#include <mutex>

#include "http/curl_loader.h"

namespace korvane::http {

const CurlLibrary& curl() {
  static CurlLibrary loaded;
  static std::once_flag once;
  std::call_once(once, [] { loaded = loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4"}, kLinuxCurl); });
  return loaded;
}

}  // namespace korvane::http
