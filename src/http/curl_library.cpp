// The bit masks of restrictProtocols are deprecated in the headers of newer libraries, which still
// take them; older ones take nothing else.
#define CURL_DISABLE_DEPRECATION
#include "http/curl_library.h"

namespace korvane::http {

// Versions compare as packed numbers, one byte each for major, minor and patch. 7.68.0 is
// 0x074400: below the default floor 0x075500, but accepted where the caller passes 0x073e00.
std::optional<std::string> checkCurlVersion(unsigned versionNum, const char* versionText, unsigned floor,
                                            const char* floorText) {
  if (versionNum >= floor) return std::nullopt;
  return std::string("libcurl ") + (versionText != nullptr ? versionText : "?") + " is too old: version " +
         floorText + " or newer is needed";
}

// Does not return null: codes without a case of their own get "Bad URL".
const char* urlErrorText(CURLUcode code) {
  switch (code) {
    case CURLUE_OK:
      return "No error";
    case CURLUE_MALFORMED_INPUT:
      return "Malformed input to a URL function";
    case CURLUE_BAD_PORT_NUMBER:
      return "Port number was not a decimal number between 0 and 65535";
    case CURLUE_UNSUPPORTED_SCHEME:
      return "Unsupported URL scheme";
    case CURLUE_URLDECODE:
      return "URL decode error, most likely because of rubbish in the input";
    case CURLUE_OUT_OF_MEMORY:
      return "A memory function failed";
    case CURLUE_USER_NOT_ALLOWED:
      return "Credentials was passed in the URL when prohibited";
    case CURLUE_NO_SCHEME:
      return "No scheme part in the URL";
    case CURLUE_NO_HOST:
      return "No host part in the URL";
    default:
      return "Bad URL";
  }
}

// The redirect limit is a separate option from the one for the first request, so both are set in
// either form. A refusal is not returned here but kept in options, whose failure() must be read
// before the transfer is sent.
void restrictProtocols(CheckedOptions& options, const CurlLibrary& library, bool startedOnHttps) {
  if (library.protocolsAsText) {
    options.set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR",
                startedOnHttps ? "https" : "http,https");
    return;
  }
  // The option is passed through a variadic function that reads a long, so the masks must have
  // exactly that type.
  const long both = CURLPROTO_HTTP | CURLPROTO_HTTPS;
  options.set(CURLOPT_PROTOCOLS, "CURLOPT_PROTOCOLS", both);
  options.set(CURLOPT_REDIR_PROTOCOLS, "CURLOPT_REDIR_PROTOCOLS",
              startedOnHttps ? long{CURLPROTO_HTTPS} : both);
}

// Reached at most once per object, since set does nothing once failure_ is filled; the text
// therefore names the first refused setting. Without a reason from the library it ends in the
// number, such as "error 48".
void CheckedOptions::refused(const char* name, CURLcode rc) {
  const char* why = strerror_ != nullptr ? strerror_(rc) : nullptr;
  failure_ = std::string("the HTTP library refused the setting ") + name + ": " +
             (why != nullptr ? why : "error " + std::to_string(static_cast<int>(rc)));
}

}  // namespace korvane::http
