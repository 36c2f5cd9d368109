#pragma once
// Inserting outside text (a label, an id, a space GUID) into a request path as exactly one segment.
#include <string>
#include <string_view>

namespace korvane::service {

// The text percent-encoded as one path segment: ASCII letters, digits and - _ . ~ : @ & = + $ stay;
// every other byte of the text becomes %XX (upper-case hex). A segment that is exactly "." or ".."
// has its dots encoded too, so it can never name the current or the parent folder.
std::string pathSegment(std::string_view text);

}  // namespace korvane::service
