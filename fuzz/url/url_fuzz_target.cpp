// Fuzz entry: any bytes as a service endpoint given by the user, and as the host's API endpoint the
// service address is derived from: checked as a URL with its error texts built.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/endpoint.h"
#include "config/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)korvane::config::parseUrlScheme(text);
  // A variable that is never set, so the address is derived from the API endpoint.
  (void)korvane::config::getCalculatedServiceEndpoint("KORVANE_FUZZ_UNSET_ENDPOINT", text);
  return 0;
}
