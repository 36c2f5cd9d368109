#include "http/curl_library.h"

namespace korvane::http {

std::optional<std::string> checkCurlVersion(unsigned versionNum, const char* versionText) {
  if (versionNum >= kCurlFloor) return std::nullopt;
  return std::string("libcurl ") + (versionText != nullptr ? versionText : "?") + " is too old: version " +
         kCurlFloorText + " or newer is needed";
}

void CheckedOptions::refused(const char* name, CURLcode rc) {
  const char* why = strerror_ != nullptr ? strerror_(rc) : nullptr;
  failure_ = std::string("the HTTP library refused the setting ") + name + ": " +
             (why != nullptr ? why : "error " + std::to_string(static_cast<int>(rc)));
}

}  // namespace korvane::http
