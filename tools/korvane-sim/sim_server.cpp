#include "sim_server.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace korvane::sim {

SimServer::SimServer(Api& api, const CertificateFiles* tls) {
  if (tls) {
    auto https = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
    if (!https->is_valid())
      throw std::runtime_error("cannot use certificate " + tls->certFile + " with key " + tls->keyFile);
    server_ = std::move(https);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Answers leave in several writes (headers, body); without this each small write can wait for the
  // client's delayed acknowledgement, adding tens of milliseconds to every exchange.
  server_->set_tcp_nodelay(true);
  api.install(*server_);
}

SimServer::~SimServer() = default;

int SimServer::bind(int port) {
  if (port == 0) return server_->bind_to_any_port("127.0.0.1");
  return server_->bind_to_port("127.0.0.1", port) ? port : -1;
}

void SimServer::run() {
  server_->listen_after_bind();
}

void SimServer::stop() {
  server_->stop();
}

void SimServer::waitUntilReady() {
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace korvane::sim
