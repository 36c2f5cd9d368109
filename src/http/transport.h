#pragma once
// Sending one request over a freshly built HTTPS client and reading its answer. One driver per
// platform implements send and checkUrl (transport_curl.cpp: libcurl, linked in on Linux, the
// system's on macOS; transport_winhttp.cpp: WinHTTP); every driver feeds the same reading of the
// answer (answer_reader.h), so the header fields, the undoing of the content encoding, the body
// limits and the wording of the end are the same everywhere.
//
// What every driver sets up for a transfer: connection and TLS set-up limited to 60 s, TCP
// keep-alive every 30 s (on Windows where the system lets WinHTTP set it), no overall limit,
// HTTP/1.1, certificates always verified (the platform's trust store), proxies in the environment
// ignored, ten requests at most (a tenth answer that redirects again ends the call), never from
// HTTPS to plain HTTP; on a redirect to another host (or port or scheme) the Authorization header is
// not sent on. The request carries exactly the header lines of requestHeaderLines (answer_reader.h)
// besides the host, the body's length and the client's name; the answer's content encoding is left
// for the reading to undo. A setting the platform refuses stops the request before anything is sent.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "http/message.h"

namespace korvane::http {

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

// Takes the bytes of a success body as they arrive, in order, instead of keeping them. An error stops
// the transfer and becomes its read error.
using BodySink = std::function<MaybeError(std::string_view bytes)>;

// Sends the request and reads the response body within limits. A body that is not compressed is
// received into room reserved from its Content-Length, with the JSON parser's padding behind it.
// When onRequestHeaders is set it sees the request as sent (before any response is read). When
// sink is set, a success body (status below 400) goes to it as it arrives and TransportResult's
// body stays empty; its limit still holds, and an error body is kept as always.
TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
                     const BodySink* sink = nullptr);

// The limit of setting up a connection: the name look-up, the TCP connection and the TLS handshake
// end after this long (60 s for every request; tests of the limit give a shorter one).
struct SetupLimit {
  unsigned long milliseconds = 60'000;
};

// send with another set-up limit.
TransportResult sendWithSetupLimit(const Request& request, const RequestHeadersHook& onRequestHeaders,
                                   BodyLimits limits, const BodySink* sink, SetupLimit setup);

// None when the URL can be sent; otherwise the parse error, e.g.
// parse "htp:/x": Bad scheme (the URL as given, then the reason).
std::optional<std::string> checkUrl(std::string_view url);

}  // namespace korvane::http
