#pragma once
// The REST interface of the service under /v1: service information and, per space, the deployments
// and their actions. Paths are matched on the raw request target, segment by segment, each segment
// percent-decoded on its own, so a label holding an encoded "/" stays one segment.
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
  std::string token;  // expected access token; empty: any non-empty Authorization header is accepted
  std::vector<std::string> cloudBackends{"local"};
  std::string version = "1.0.0-sim";
  std::string uiUrl;
  std::optional<Fault> fault;
  bool log = false;  // one line per request on standard error (method, target, status; never headers)
  // When set, every request served is appended to this file as one JSON line {"method", "target",
  // "body", "status"} before its answer leaves, so a client that has its answer can read its request.
  std::string journalPath;
  // When set, every GET of a space's deployment list answers with these bytes, whatever the space
  // holds: benchmarks serve a list answer of their own making.
  std::optional<std::string> listBody;
  // False: answers go out uncompressed even to a client that accepts compressed ones (the HTTP
  // library picks brotli at its slowest setting, seconds for a list of 10,000).
  bool compress = true;
};

// One answer: status, JSON body (empty for none) and extra headers.
struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class Api {
 public:
  Api(Store& store, ApiOptions options);

  // Answers one request; `target` is the raw request target (path and query, still percent-encoded).
  Reply handle(const std::string& method, const std::string& target, const std::string& authorization,
               const std::string& body);

  // Registers the service's handlers (faults included) on an HTTP or HTTPS server.
  void install(httplib::Server& server);

 private:
  bool authorized(const std::string& authorization, Reply& reply) const;

  Store& store_;
  ApiOptions options_;
  FaultPlan faults_;
};

// Decodes %XX escapes; nullopt for a malformed escape. "+" stays "+".
std::optional<std::string> percentDecode(const std::string& text);

}  // namespace korvane::sim
