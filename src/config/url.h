#pragma once
// A check of URL syntax with the error texts users know from the host CLI's own URL handling, for
// example: parse "http://[::1": missing ']' in host.
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::config {

// Checks raw as an absolute or relative URL reference. Returns its scheme in lower case (empty when
// it has none), or the error "parse <quoted URL>: <reason>".
Result<std::string> parseUrlScheme(std::string_view raw);

}  // namespace korvane::config
