// The libcurl every macOS ships, loaded when the first request goes out. It is in the system's shared
// cache rather than on disk, which is where the loader finds it by this path.
#include <mutex>

#include "http/curl_loader.h"

namespace korvane::http {

const CurlLibrary& curl() {
  static CurlLibrary loaded;
  static std::once_flag once;
  std::call_once(once, [] { loaded = loadCurl({"/usr/lib/libcurl.4.dylib"}, kMacCurl); });
  return loaded;
}

}  // namespace korvane::http
