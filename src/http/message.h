#pragma once
// An HTTP request as the service client builds it and the response as the transport hands it back,
// with the header map both carry.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::http {

// Header names with their values, in the order the names were first added. Names are kept as given;
// lookups compare them without regard to case.
class HeaderMap {
 public:
  using Entry = std::pair<std::string, std::vector<std::string>>;

  // Replaces every value of name by value (keeps the name's position when present).
  void Set(std::string_view name, std::string_view value);
  // Appends value to the values of name.
  void Add(std::string_view name, std::string_view value);
  void Del(std::string_view name);
  // The first value of name, or "" when absent.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

// "content-type" -> "Content-Type": the first letter and every letter after "-" in upper case, the
// others in lower case. Names holding a space or other characters not allowed in a header name are
// returned unchanged.
std::string canonicalHeaderKey(std::string_view name);

struct Request {
  std::string Method;
  std::string Url;
  HeaderMap Header;
  std::optional<std::string> Body;
};

// The HTTP response of an exchange; the body has been consumed. StatusCode 0: no response.
struct HttpResponse {
  int StatusCode = 0;
  std::string Status;  // e.g. "404 Not Found"
  HeaderMap Header;    // canonical names
};

}  // namespace korvane::http
