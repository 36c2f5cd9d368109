// libcurl linked into the program (the Linux files): nothing is loaded at run time, so the file runs
// on a machine with no libcurl and no C library of its own. Set up when the first request goes out.
#include <mutex>

#include "http/curl_library.h"

namespace korvane::http {

const CurlLibrary& curl() {
  static CurlLibrary linked;
  static std::once_flag once;
  std::call_once(once, [] {
    linked.api = CurlApi{&curl_global_init,  &curl_version_info,   &curl_easy_init,    &curl_easy_setopt,
                         &curl_easy_perform, &curl_easy_getinfo,   &curl_easy_cleanup, &curl_easy_strerror,
                         &curl_slist_append, &curl_slist_free_all, &curl_url,          &curl_url_set,
                         &curl_url_cleanup,  &curl_url_strerror};
    // No thread runs a transfer yet: global set-up is safe here, once.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) linked.error = "libcurl could not be initialised";
  });
  return linked;
}

}  // namespace korvane::http
