// korvane-sim: a local Korvane deployment service for rehearsing pipelines and for trying, testing and
// measuring the plug-in; `korvane-sim control ...` drives a running one.
#include <pthread.h>
#include <signal.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "control_client.h"
#include "run_service.h"
#include "sim_options.h"

using namespace korvane::sim;

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "control")
    return runControl(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);

  // The stop signals are taken by a thread of the service's own (blocked here, before any thread).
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
    std::cout << usage() << "\n" << controlUsage();
    return 0;
  }
  try {
    return runService(std::move(*options));
  } catch (const std::exception& e) {
    std::cerr << "korvane-sim: " << e.what() << std::endl;
    return 1;
  }
}
