#pragma once
// The service on the wire: routes each request to the REST interface (/v1/), the rehearsal controls
// (/control/) or the web page (/ui/), checks the token and the Host header, injects faults into /v1/,
// and records what it served. Paths are matched on the raw request target, segment by segment, each
// segment percent-decoded on its own, so a label holding an encoded "/" stays one segment.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "controls.h"
#include "faults.h"
#include "journal.h"
#include "reply.h"
#include "service_api.h"
#include "store.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace korvane::sim {

struct ApiOptions {
  std::string token;  // expected access token; empty (tests only): any non-empty Authorization header
  ServiceInfo service;
  std::optional<Fault> fault;
  bool log = false;  // one line per request on standard error (time, method, target, status; never headers)
  // When set, every request served (but those of the web page) is appended to this file as one JSON
  // line {"time", "method", "target", "body", "status"} before its answer leaves, so a client that has
  // its answer can read its request.
  std::string journalPath;
  // False: answers go out uncompressed even to a client that accepts compressed ones (the HTTP
  // library picks brotli at its slowest setting, seconds for a list of 10,000).
  bool compress = true;
};

class Api {
 public:
  // `clock` is the service clock the controls hold and step; null: the clock controls are refused.
  // Throws std::runtime_error when the journal cannot be opened.
  Api(Store& store, ApiOptions options, ScaledClock* clock = nullptr);
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // Answers one request; `target` is the raw request target (path and query, still percent-encoded).
  Reply handle(const std::string& method, const std::string& target, const std::string& authorization,
               const std::string& body);

  // Registers the service's handlers (faults included) on an HTTP or HTTPS server; `pageOnly`: on the
  // plain HTTP listener of the web page, which serves the page and nothing else.
  void install(httplib::Server& server, bool pageOnly = false);

  // Tells the service its own address once it listens (and the page's listener's port, 0 for none):
  // from then on only requests whose Host header names the listener they came to (127.0.0.1,
  // localhost or [::1] with its port) are served, and the service information names its web page
  // unless another address was given. Call before serving.
  void setAddress(const std::string& scheme, int port, int pagePort = 0);

  // Whether a request with this Host header is for this service's main listener.
  bool hostAllowed(const std::string& host) const;

  // The service is stopping: requests a delay fault holds are answered now, and no more are held.
  void stop();

 private:
  bool authorized(const std::string& authorization, Reply& reply) const;
  bool hostAllowed(const std::string& host, int listening) const;
  // Holds a request for a delay fault, unless the service stops meanwhile.
  void delay(std::chrono::milliseconds length);

  Store& store_;
  ApiOptions options_;
  ScaledClock* clock_;
  FaultPlan faults_;
  Controls controls_;
  Journal journal_;
  int port_ = 0;  // 0: not yet listening, any Host accepted
  int pagePort_ = 0;
  std::mutex stopMutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
};

// Decodes %XX escapes; nullopt for a malformed escape. "+" stays "+".
std::optional<std::string> percentDecode(const std::string& text);

}  // namespace korvane::sim
