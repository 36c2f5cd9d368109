#pragma once
// A client of the host's RPC service over one TCP connection to 127.0.0.1:<port>: each call sends a
// request header and the argument as gob values and reads the response header and the reply. One
// call is in flight at a time; the connection is opened on the first call and kept for the next.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "gob/decoder.h"
#include "gob/encoder.h"
#include "gob/type.h"
#include "gob/value.h"
#include "host/loopback_socket.h"

namespace korvane::host {

struct RpcLimits {
  // The host listens before it starts the plug-in, so a connection is accepted at once; 5 s only
  // guards against a host that is gone.
  std::chrono::milliseconds connect{5000};
  // A reply may take long: the host refreshes an expiring access token over the network (and its
  // own HTTP time limits apply there) before it answers. Two minutes leaves room for a slow login
  // service while still ending a run whose host stopped answering.
  std::chrono::milliseconds reply{120000};
};

// Opens a TCP connection to 127.0.0.1:<port> within the time limit. Returns the socket, or an error
// in the form "dial tcp 127.0.0.1:<port>: connect: connection refused" (loopback_socket.h).
Result<LoopbackSocket> dialLoopback(std::string_view port, std::chrono::milliseconds limit);

class RpcClient {
 public:
  explicit RpcClient(std::string port, RpcLimits limits = {});
  ~RpcClient();
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;

  // Calls serviceMethod (e.g. "CliRpcCmd.Username") with one argument and returns the reply value.
  // An error reply gives exactly the host's text. A failure of the connection or a malformed reply
  // gives a text naming the call; the connection is then dropped and the next call opens a new one.
  Result<gob::Value> call(std::string_view serviceMethod, const gob::TypePtr& argType, const gob::Value& arg);

 private:
  MaybeError connect();
  void disconnect();
  // Reads messages until one holds a value; definitions are recorded on the way.
  Result<gob::Value> readValue(std::chrono::steady_clock::time_point deadline);
  MaybeError readExact(size_t count, std::chrono::steady_clock::time_point deadline);
  // The next message's payload, taken out of the input buffer.
  Result<std::string> readMessage(std::chrono::steady_clock::time_point deadline);

  std::string port_;
  RpcLimits limits_;
  LoopbackSocket socket_;
  uint64_t seq_ = 0;
  std::unique_ptr<gob::Encoder> encoder_;
  std::unique_ptr<gob::Decoder> decoder_;
  std::string input_;  // bytes received and not yet used
  size_t inputPos_ = 0;
  std::string failure_;  // what went wrong while reading, for the error text
};

}  // namespace korvane::host
