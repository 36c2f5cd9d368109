// korvane-sim: a local Korvane deployment service for trying, testing and measuring the plug-in.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <utility>

#include "certificates.h"
#include "seed.h"
#include "sim_options.h"
#include "sim_server.h"
#include "store.h"

using namespace korvane::sim;

namespace {

int run(SimOptions o) {
  if (!o.listBodyPath.empty()) {
    std::ifstream in(o.listBodyPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + o.listBodyPath);
    o.api.listBody = std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<SavedState> saved;
  if (!o.statePath.empty()) saved = readStateFile(o.statePath);
  // Service time never runs backwards across a restart, even when it ran ahead of the wall clock.
  ServiceTime start = std::chrono::system_clock::now();
  if (saved) start = std::max(start, saved->serviceTime);
  ScaledClock clock(start, o.speed);
  Store store(clock, o.env, o.statePath);
  if (saved) store.restore(std::move(*saved));
  if (o.seedCount > 0) seedDeployments(store, o.seedSpace, o.seedCount, clock.now());

  std::optional<CertificateFiles> tls;
  std::string ownCertDir;  // a temporary folder made here, removed again when the service stops
  if (o.https) {
    if (!o.certFile.empty()) {
      tls = CertificateFiles{o.caFile, o.certFile, o.keyFile};
    } else {
      std::string dir = o.certDir;
      if (dir.empty()) {
        std::string tmpl = "/tmp/korvane-sim-XXXXXX";
        if (!mkdtemp(tmpl.data()))
          throw std::runtime_error("cannot create a temporary folder for certificates");
        dir = ownCertDir = tmpl;
      }
      tls = createCertificates(dir);
    }
  }

  Api api(store, o.api);
  SimServer server(api, tls ? &*tls : nullptr);
  const int port = server.bind(o.port);
  if (port < 0) {
    std::cerr << "korvane-sim: cannot listen on 127.0.0.1:" << o.port << std::endl;
    return 1;
  }
  std::cout << "listening on " << (o.https ? "https" : "http") << "://127.0.0.1:" << port << std::endl;
  if (tls && !tls->caFile.empty()) std::cout << "ca file: " << tls->caFile << std::endl;
  if (!o.statePath.empty()) std::cout << "state file: " << o.statePath << std::endl;
  if (o.seedCount > 0)
    std::cout << "seeded " << o.seedCount << " deployments in space " << o.seedSpace << std::endl;

  // A dedicated thread waits for the stop signals, so the server is stopped outside a signal handler.
  std::thread signals([&server] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
  });
  signals.detach();
  server.run();
  store.persist();
  if (!ownCertDir.empty()) std::filesystem::remove_all(ownCertDir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  auto options = parseOptions(argc, argv, error);
  if (!options) {
    std::cerr << "korvane-sim: " << error << "\n" << usage();
    return 2;
  }
  if (options->help) {
    std::cout << usage();
    return 0;
  }
  try {
    return run(std::move(*options));
  } catch (const std::exception& e) {
    std::cerr << "korvane-sim: " << e.what() << std::endl;
    return 1;
  }
}
