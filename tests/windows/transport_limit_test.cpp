// The set-up limit of the WinHTTP transport: a server that accepts the connection and then says
// nothing ends the request when the limit runs out, with the text a Go client gives, instead of
// waiting for as long as the command may run.
#include <gtest/gtest.h>

#include <string>

#include "http/transport.h"
#include "windows/loopback_listener.h"

namespace korvane::http {
namespace {

TEST(WinHttpTransport, ASilentServerEndsTheSetUpAtItsLimit) {
  // Never accepts: the connection completes in its backlog, and nothing is ever written to it.
  const testing::LoopbackListener server;
  Request request;
  request.Method = "GET";
  request.Url = server.origin("https") + "/v1/info/";
  const TransportResult result =
      sendWithSetupLimit(request, nullptr, BodyLimits{1 << 20, 1 << 20}, nullptr, SetupLimit{1000});
  EXPECT_EQ(result.response.StatusCode, 0);
  EXPECT_EQ(result.transportError, "Get \"" + request.Url + "\": net/http: TLS handshake timeout");
}

}  // namespace
}  // namespace korvane::http
