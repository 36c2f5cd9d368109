#pragma once
// Sending one request over a freshly built HTTPS client. This and curl_library.cpp are the only code
// that knows the HTTP library (libcurl of the user's machine, loaded on first use). Client settings:
// connection and TLS set-up limited to 60 s, TCP keep-alive every 30 s, no overall limit, HTTP/1.1,
// certificates always verified (trust_store.h), proxies in the environment ignored, compressed
// (gzip) responses accepted and decoded, at most 10 redirects followed, never from HTTPS to plain HTTP. On a
// redirect to another host (or port or scheme) the Authorization header is not sent on. Only gzip
// is asked for as a compression, as the service's other clients do. A setting the library refuses
// stops the request before anything is sent.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/http.h"

namespace korvane::service {

struct TransportResult {
  HttpResponse response;                      // StatusCode 0 when no response arrived
  std::string statusLine;                     // "HTTP/1.1 200 OK"
  std::vector<std::string> headerLines;       // "Name: value" as received, line breaks removed
  std::string body;                           // decoded; spare capacity for the JSON parser's padding
  std::size_t bodyLeftOut = 0;                // bytes of an error answer past its limit, dropped
  std::optional<std::string> transportError;  // the client's error: no usable response
  std::optional<std::string> readError;       // the response came but its body could not be read
};

// Called once with the header block of the first request exactly as written on the wire.
using RequestHeadersHook = std::function<void(std::string_view headerBlock)>;

// How much of a response body is kept in memory.
struct BodyLimits {
  std::size_t success;  // status below 400: a longer body is a read error, and nothing of it is kept
  std::size_t error;    // status 400 or more: the body is kept up to this, the rest counted and dropped
};

// Takes the bytes of a success body as they arrive, in order, instead of keeping them.
using BodySink = std::function<void(std::string_view bytes)>;

// Sends the request and reads the response body within limits. A body that is not compressed is
// received into room reserved from its Content-Length, with the JSON parser's padding behind it.
// When onRequestHeaders is set it sees the request as sent (before any response is read). When
// sink is set, a success body (status below 400) goes to it piece by piece and TransportResult's
// body stays empty; its limit still holds, and an error body is kept as always.
TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
                     const BodySink* sink = nullptr);

// None when the URL can be sent; otherwise the parse error, e.g.
// parse "htp:/x": Bad scheme (the URL as given, then the reason).
std::optional<std::string> checkUrl(std::string_view url);

}  // namespace korvane::service
