#pragma once
// Requests and responses as the exchange code sees them, and the helpers that show them in the trace
// and in error texts.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::service {

// The text that stands for the access token wherever a request is shown.
inline constexpr std::string_view kPrivateDataHidden = "[PRIVATE DATA HIDDEN]";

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

// The request itself when it has no Authorization header; otherwise a copy without body whose
// Authorization header holds only "[PRIVATE DATA HIDDEN]".
Request sanitize(const Request& request);

// "-H 'Name: value'" for every value of every header, joined by single blanks.
std::string getHeadersForCurl(const Request& request);

// "Name: v1, v2" for every header except Content-Type, Date, Connection, X-Client-Ip,
// X-Global-Transaction-Id and X-Cf-Requestid, joined by "; ". Empty when none is left.
std::string renderMeaningfulHeaders(const HeaderMap& headers);

}  // namespace korvane::service
