#pragma once
// The REST interface of the service under /v1: service information and, per space, the deployments
// and their actions. Paths are matched on the raw request target, segment by segment, each segment
// percent-decoded on its own, so a label holding an encoded "/" stays one segment. Beside it, behind
// the same token, the rehearsal controls under /control/ (fail a deployment in a phase, hold and step
// the clock, set or clear a fault), and, without a token, the read-only web page under /ui/.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "faults.h"
#include "store.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace korvane::sim {

struct ApiOptions {
  std::string token;  // expected access token; empty (tests only): any non-empty Authorization header
  std::vector<std::string> cloudBackends{"local"};
  std::string version = "1.0.0-sim";
  std::string uiUrl;  // web interface address of the service information; empty: the service's own page
  std::optional<Fault> fault;
  bool log = false;  // one line per request on standard error (time, method, target, status; never headers)
  // When set, every request served (but those of the web page) is appended to this file as one JSON
  // line {"time", "method", "target", "body", "status"} before its answer leaves, so a client that has
  // its answer can read its request.
  std::string journalPath;
  // When set, every GET of a space's deployment list answers with these bytes, whatever the space
  // holds: benchmarks serve a list answer of their own making.
  std::optional<std::string> listBody;
  // False: answers go out uncompressed even to a client that accepts compressed ones (the HTTP
  // library picks brotli at its slowest setting, seconds for a list of 10,000).
  bool compress = true;
};

// One answer: status, body (empty for none) and extra headers; JSON unless contentType says otherwise.
struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;
};

class Api {
 public:
  // `clock` is the service clock the controls hold and step; null: the clock controls are refused.
  // Throws std::runtime_error when the journal cannot be opened.
  Api(Store& store, ApiOptions options, ScaledClock* clock = nullptr);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // Answers one request; `target` is the raw request target (path and query, still percent-encoded).
  Reply handle(const std::string& method, const std::string& target, const std::string& authorization,
               const std::string& body);

  // Registers the service's handlers (faults included) on an HTTP or HTTPS server.
  void install(httplib::Server& server);

  // Tells the service its own address once it listens: from then on only requests whose Host header
  // names it (127.0.0.1, localhost or [::1] with this port) are served, and the service information
  // names its web page unless another address was given. Call before serving.
  void setAddress(const std::string& scheme, int port);

  // Whether a request with this Host header is for this service.
  bool hostAllowed(const std::string& host) const;

 private:
  bool authorized(const std::string& authorization, Reply& reply) const;
  Reply control(const std::string& method, const std::vector<std::string>& segments, const std::string& body);
  Reply page(const std::string& method, const std::string& path);
  void record(const std::string& method, const std::string& target, const std::string& body, int status);

  Store& store_;
  ApiOptions options_;
  ScaledClock* clock_;
  FaultPlan faults_;
  int port_ = 0;  // 0: not yet listening, any Host accepted
  int journal_ = -1;
};

// Decodes %XX escapes; nullopt for a malformed escape. "+" stays "+".
std::optional<std::string> percentDecode(const std::string& text);

}  // namespace korvane::sim
