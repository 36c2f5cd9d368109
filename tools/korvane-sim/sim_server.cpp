#include "sim_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "worker_pool.h"

namespace korvane::sim {
namespace {

// Threads serving connections at the most: far more than a rehearsal opens at once.
constexpr std::size_t kMaxThreads = 1024;

// The settings every listener takes.
void configure(httplib::Server& server) {
  // Answers leave in several writes (headers, body); without this each small write can wait for the
  // client's delayed acknowledgement, adding tens of milliseconds to every exchange.
  server.set_tcp_nodelay(true);
  // The HTTP library's default also sets SO_REUSEPORT, with which a second service binds a port the
  // first one listens on and the two share its connections. SO_REUSEADDR alone lets a restarted
  // service take its port back from connections still closing, and refuses a port in use.
  server.set_socket_options([](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A thread for every connection that needs one, so no fault on /v1/ holds up the controls or the page.
  server.new_task_queue = [] { return new WorkerPool(kMaxThreads); };
}

int bindTo(httplib::Server& server, int port) {
  errno = 0;
  const int bound =
      port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0) return bound;
  const std::string address = "cannot listen on 127.0.0.1:" + std::to_string(port);
  if (errno == EADDRINUSE) throw std::runtime_error(address + ": the port is in use");
  throw std::runtime_error(errno ? address + ": " + std::strerror(errno) : address);
}

// Runs one listener's loop unless a stop came first. `serving` is raised before stopping is read, so
// of a stop and a start at the same moment one always sees the other.
void serve(httplib::Server& server, std::atomic<bool>& serving, const std::atomic<bool>& stopping) {
  serving = true;
  if (!stopping) server.listen_after_bind();
  serving = false;
}

// Stops a listener whose loop may be starting: waits until the loop runs (a stop before that is lost)
// or has ended.
void stopListener(httplib::Server& server, const std::atomic<bool>& serving) {
  while (serving && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server.stop();
}

}  // namespace

SimServer::SimServer(Api& api, const CertificateFiles* tls) : api_(api) {
  if (tls) {
    auto https = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
    if (!https->is_valid())
      throw std::runtime_error("cannot use certificate " + tls->certFile + " with key " + tls->keyFile);
    server_ = std::move(https);
    // A browser opens the page over plain HTTP without trusting the service's own authority.
    page_ = std::make_unique<httplib::Server>();
    configure(*page_);
    api.install(*page_, true);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  configure(*server_);
  api.install(*server_);
}

SimServer::~SimServer() = default;

int SimServer::bind(int port) {
  return bindTo(*server_, port);
}

int SimServer::bindPage(int port) {
  return page_ ? bindTo(*page_, port) : 0;
}

void SimServer::run() {
  std::thread page;
  if (page_) page = std::thread([this] { serve(*page_, pageServing_, stopping_); });
  serve(*server_, serving_, stopping_);
  if (page.joinable()) page.join();
}

void SimServer::stop() {
  stopping_ = true;
  api_.stop();
  if (page_) stopListener(*page_, pageServing_);
  stopListener(*server_, serving_);
}

void SimServer::waitUntilReady() {
  while (!server_->is_running() || (page_ && !page_->is_running()))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace korvane::sim
