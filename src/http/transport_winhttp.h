#pragma once
// The WinHTTP driver's own entry, for the tests of its limits: send (transport.h) with a set-up limit
// other than the 60 s every request has.
#include "http/transport.h"

namespace korvane::http {

// The limits of setting up a connection: the name lookup, the TCP connection and the TLS handshake
// each end after this long.
struct SetupLimit {
  unsigned long milliseconds = 60'000;
};

TransportResult sendWithSetupLimit(const Request& request, const RequestHeadersHook& onRequestHeaders,
                                   BodyLimits limits, const BodySink* sink, SetupLimit setup);

}  // namespace korvane::http
