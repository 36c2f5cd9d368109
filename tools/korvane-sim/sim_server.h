#pragma once
// The HTTP or HTTPS server on the loopback interface that carries the service's API, and, beside an
// HTTPS one, a plain HTTP listener that serves the web page alone.
#include <atomic>
#include <memory>
#include <string>

#include "certificates.h"
#include "http_api.h"

namespace httplib {
class Server;
}

namespace korvane::sim {

class SimServer {
 public:
  // tls null: plain HTTP. Throws std::runtime_error when the certificate or key cannot be used.
  SimServer(Api& api, const CertificateFiles* tls);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Binds 127.0.0.1:port (0: any free port) and returns the port. Throws std::runtime_error with the
  // user's text when it cannot ("... the port is in use").
  int bind(int port);
  // Binds the page's plain HTTP listener to 127.0.0.1:port (0: any free port) and returns the port;
  // 0 when there is none (the service itself is plain HTTP). Throws as bind() does.
  int bindPage(int port);
  // Serves until stop(); call after bind() (and bindPage()). Returns at once when stop() came first.
  void run();
  // Stops run(); safe from any thread and at any moment: before run(), while its listeners start, or
  // while they serve.
  void stop();
  // Blocks until run() is serving.
  void waitUntilReady();

 private:
  Api& api_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<httplib::Server> page_;  // only beside HTTPS
  // A listener's loop ignores a stop that comes before it runs, so stop() and the listeners hand over
  // through these: stop() raises stopping_ and then stops each listener that has begun to serve.
  std::atomic<bool> stopping_{false};
  std::atomic<bool> serving_{false};
  std::atomic<bool> pageServing_{false};
};

}  // namespace korvane::sim
