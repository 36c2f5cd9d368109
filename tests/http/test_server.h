#pragma once
// A local HTTPS service for exchange tests: a certificate authority made for the test run (trusted
// through SSL_CERT_FILE), a server certificate for 127.0.0.1 and localhost, canned answers per path,
// and a record of every request as received. The server runs in a process of its own, so the test
// process keeps a single thread and can fork children (runInChild) without inheriting locks that a
// server thread happened to hold.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "service/exchange.h"
#include "service/request.h"
#include "support/child_process.h"

namespace korvane::testing {

// Files of the test certificate authority and the server's key and certificate, made once per run.
struct TestPki {
  std::string caFile;
  std::string certFile;
  std::string keyFile;
};
const TestPki& testPki();

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent (still percent-encoded)
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;
  // The value of the header, "" when absent (names compared without regard to case).
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

struct CannedResponse {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  CannedResponse(int statusCode = 200, std::string bodyText = "", std::string type = "application/json",
                 Headers extra = {})
      : status(statusCode),
        body(std::move(bodyText)),
        contentType(std::move(type)),
        headers(std::move(extra)) {}

  int status;
  std::string body;
  std::string contentType;
  Headers headers;
};

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // The answer for requests whose path (before "?", decoded) equals path; others get 404 "{}".
  void answer(const std::string& path, CannedResponse response);
  // https://127.0.0.1:<port>
  std::string endpoint() const;
  // https://localhost:<port>: the same server under another host name.
  std::string endpointByName() const;
  int port() const { return port_; }
  std::vector<ReceivedRequest> received() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int controlPort_ = 0;  // plain HTTP: canned answers go in, received requests come out
};

// The exchange record of a command that talks to the given endpoint with a test token.
service::Exchange makeExchange(const std::string& endpoint);

// Trusts the test authority for the lifetime of the object.
class TrustTestCa {
 public:
  TrustTestCa() : env_("SSL_CERT_FILE", testPki().caFile.c_str()) {}

 private:
  ScopedEnv env_;
};

}  // namespace korvane::testing
