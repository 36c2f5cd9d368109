#pragma once
// Sending one request over a freshly built HTTPS client. This and curl_library.cpp are the only code
// that knows the HTTP library (libcurl of the user's machine, loaded on first use). Client settings:
// connection and TLS set-up limited to 60 s, TCP keep-alive every 30 s, no overall limit, HTTP/1.1,
// certificates always verified (trust_store.h), proxies in the environment ignored, compressed
// responses accepted and decoded, at most 10 redirects followed, never from HTTPS to plain HTTP. On a
// redirect to another host (or port or scheme) the Authorization header is not sent on. A setting
// the library refuses stops the request before anything is sent.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/http.h"

namespace korvane::service {

struct TransportResult {
  HttpResponse response;                  // StatusCode 0 when no response arrived
  std::string statusLine;                 // "HTTP/1.1 200 OK"
  std::vector<std::string> headerLines;   // "Name: value" as received, line breaks removed
  std::string body;                       // decoded; spare capacity for the JSON parser's padding
  std::optional<std::string> transportError;  // the client's error: no usable response
  std::optional<std::string> readError;       // the response came but its body could not be read
};

// Called once with the header block of the first request exactly as written on the wire.
using RequestHeadersHook = std::function<void(std::string_view headerBlock)>;

// Sends the request and reads the whole response body (at most maxBodyBytes, else a read error).
// When onRequestHeaders is set it sees the request as sent (before any response is read).
TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders,
                     std::size_t maxBodyBytes);

// None when the URL can be sent; otherwise the parse error, e.g.
// parse "htp:/x": Bad scheme (the URL as given, then the reason).
std::optional<std::string> checkUrl(std::string_view url);

}  // namespace korvane::service
