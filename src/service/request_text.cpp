/*
 * Turns requests and response headers into text for the trace and for error messages. The token is
 * hidden only by sanitize, so it has to run before getHeadersForCurl, which prints each value as
 * it stands.
 */
#include "service/request_text.h"

#include <algorithm>
#include <array>

namespace korvane::service {
namespace {

// Compared by exact spelling, so a header is left out only if its name is stored in this canonical
// form.
constexpr std::array<std::string_view, 6> kHeaderBlacklist = {
    "Content-Type", "Date", "Connection", "X-Client-Ip", "X-Global-Transaction-Id", "X-Cf-Requestid"};

}  // namespace

Request sanitize(const Request& request) {
  if (!request.Header.Has("Authorization")) {
    return request;
  }
  Request copy;
  copy.Method = request.Method;
  copy.Url = request.Url;
  copy.Header = request.Header;
  copy.Header.Set("Authorization", kPrivateDataHidden);
  return copy;
}

std::string getHeadersForCurl(const Request& request) {
  std::string out;
  for (const auto& [name, values] : request.Header.entries()) {
    for (const auto& value : values) {
      if (!out.empty()) {
        out += ' ';
      }
      out += "-H '" + name + ": " + value + "'";
    }
  }
  return out;
}

std::string renderMeaningfulHeaders(const HeaderMap& headers) {
  std::string out;
  for (const auto& [name, values] : headers.entries()) {
    if (std::find(kHeaderBlacklist.begin(), kHeaderBlacklist.end(), name) != kHeaderBlacklist.end()) {
      continue;
    }
    if (!out.empty()) {
      out += "; ";
    }
    out += name + ": ";
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The separator precedes each value but the first: a and b under X give "X: a, b".
      out += (i ? ", " : "") + values[i];
    }
  }
  return out;
}

}  // namespace korvane::service
