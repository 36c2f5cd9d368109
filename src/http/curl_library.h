#pragma once
// The libcurl functions the transport uses, and every option set through a check. Where the library
// comes from is the platform's: linked in (curl_library_linked.cpp), or loaded at run time from the
// machine (curl_loader.h), checked for the version whose features the exchange relies on.
#include <curl/curl.h>

#include <optional>
#include <string>

namespace korvane::http {

// Protocol restrictions given as text (CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR) are
// the newest feature used; older libraries would ignore the restriction silently.
inline constexpr unsigned kCurlFloor = 0x075500;  // 7.85.0
inline constexpr const char* kCurlFloorText = "7.85.0";
// Where the older forms are used in their place (restrictProtocols, and a text of the exchange's own
// for a URL the library refuses, urlErrorText), the URL functions are the newest feature used.
inline constexpr unsigned kCurlUrlApiVersion = 0x073e00;  // 7.62.0

using SetoptFunction = CURLcode (*)(CURL*, CURLoption, ...);

// The libcurl functions the exchange uses.
struct CurlApi {
  CURLcode (*global_init)(long);
  curl_version_info_data* (*version_info)(CURLversion);
  CURL* (*easy_init)();
  SetoptFunction easy_setopt;
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  void (*url_cleanup)(CURLU*);
  const char* (*url_strerror)(CURLUcode);
};

struct CurlLibrary {
  CurlApi api{};
  std::string error;  // one line for the user; empty when api is usable
  // The library takes protocol restrictions as text (7.85 and later); older ones take bit masks.
  bool protocolsAsText = true;
};

// The process's libcurl, ready on first use: most runs (metadata, early failures) never send a
// request and should not pay for setting it up.
const CurlLibrary& curl();

// None when a library of this version has everything the exchange needs; otherwise the error.
std::optional<std::string> checkCurlVersion(unsigned versionNum, const char* versionText,
                                            unsigned floor = kCurlFloor,
                                            const char* floorText = kCurlFloorText);

// The library's text for a URL it refuses, for libraries older than 7.80 that cannot say it
// themselves (curl_url_strerror).
const char* urlErrorText(CURLUcode code);

// Sets the options of one transfer, stopping at the first that the library refuses: a transfer
// with a missing restriction must not be sent at all.
class CheckedOptions {
 public:
  CheckedOptions(SetoptFunction setopt, const char* (*strerror)(CURLcode), CURL* handle)
      : setopt_(setopt), strerror_(strerror), handle_(handle) {}

  template <class Value>
  void set(CURLoption option, const char* name, Value value) {
    if (failure_) return;
    const CURLcode rc = setopt_(handle_, option, value);
    if (rc != CURLE_OK) refused(name, rc);
  }

  // "the HTTP library refused the setting CURLOPT_X: <reason>", or none when every setting held.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  void refused(const char* name, CURLcode rc);

  SetoptFunction setopt_;
  const char* (*strerror_)(CURLcode);
  CURL* handle_;
  std::optional<std::string> failure_;
};

// Restricts a transfer to HTTP and HTTPS, and its redirects to HTTPS alone when it started there (the
// token and the bodies never travel in clear): as text where the library takes it, else as bit masks.
void restrictProtocols(CheckedOptions& options, const CurlLibrary& library, bool startedOnHttps);

}  // namespace korvane::http
