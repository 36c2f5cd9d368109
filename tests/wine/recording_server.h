#pragma once
// A loopback server without TLS that keeps every byte it receives, on 127.0.0.1 or ::1: what a client
// wrote to it (a TLS greeting, or a request line and its header lines) is what a test checks. It
// answers a request by its target, a greeting that is not HTTP with "400 Bad Request" as a plain HTTP
// server does, and runs in a process of its own, started before any thread of the test.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace korvane::testing {

struct RecordedAnswer {
  std::string target;  // the request target it answers
  std::string bytes;   // written as they are, status line and headers included
};

class RecordingServer {
 public:
  // ipv6: listens on ::1 rather than 127.0.0.1.
  explicit RecordingServer(std::vector<RecordedAnswer> answers = {}, bool ipv6 = false);
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  // scheme://127.0.0.1:<port> or scheme://[::1]:<port>
  std::string origin(std::string_view scheme) const;
  // Every byte received so far, the connections one after the other.
  std::string received() const;
  // The request lines received so far ("GET /v1/info/ HTTP/1.1"), in order.
  std::vector<std::string> requestLines() const;
  // The values of the Host header lines received so far, in order.
  std::vector<std::string> hostHeaders() const;
  void forget() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool ipv6_ = false;
};

}  // namespace korvane::testing
