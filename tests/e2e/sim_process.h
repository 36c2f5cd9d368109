#pragma once
// korvane-sim as a process of its own for end-to-end tests: started on a free loopback port over
// HTTPS with a certificate authority made for it, stopped when the object goes. Running the service
// in another process keeps the test process single-threaded, so it can start children safely.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/child_process.h"

namespace korvane::testing {

// One request as the service received it, in the order served.
struct SimRequest {
  std::string method;
  std::string target;  // path and query exactly as sent (still percent-encoded)
  std::string body;
  int status = 0;  // the status the service answered with
};

// An answer to a request sent straight to the service, bypassing the plug-in.
struct SimAnswer {
  int status = 0;  // 0 when no answer came
  std::string body;
};

class SimProcess {
 public:
  // extraArgs are korvane-sim options added to the ones the fixture sets (--port 0, --cert-dir,
  // --journal, --token-file with kAccessToken's JWT), e.g. {"--speed", "60"} or {"--fault", "html404",
  // "--fault-path", "^GET"}. Fails the test (and throws) when the service does not start within 20
  // seconds. program: another korvane-sim executable than the build's (e.g. the packaged release file).
  explicit SimProcess(std::vector<std::string> extraArgs = {}, std::string program = "");
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& endpoint() const { return endpoint_; }  // https://127.0.0.1:PORT
  const std::string& caFile() const { return caFile_; }
  const std::string& pageUrl() const { return pageUrl_; }  // http://127.0.0.1:PORT/ui/, the page's own

  // Every request served so far, in order.
  std::vector<SimRequest> requests() const;
  // Forgets the requests served so far, so requests() starts again from the next one.
  void clearRequests() const;

  // Sends a request straight to the service with the access token the plug-in host hands over
  // (kAccessToken), e.g. request("POST", "/v1/space-guid-1/update/", body) to set up a deployment.
  SimAnswer request(const std::string& method, const std::string& path, const std::string& body = "") const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string endpoint_;
  std::string caFile_;
  std::string pageUrl_;
};

// Access token, space and login of every PluginHost, as the service and the plug-in see them.
// The token has the shape the host insists on: "bearer " and a JWT naming kUserName (not signed).
inline constexpr const char* kAccessToken =
    "bearer eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJleHAiOjQxMDI0NDQ4MDAsInVzZXJfbmFtZSI6ImFsaWNlIn0."
    "dGVzdC1zaWduYXR1cmU";
inline constexpr const char* kSpaceGuid = "space-guid-1";
inline constexpr const char* kSpaceName = "dev";
inline constexpr const char* kOrgName = "dev-org";
inline constexpr const char* kUserName = "alice";

}  // namespace korvane::testing
