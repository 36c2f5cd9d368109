/*
 * Helps end-to-end tests run a released plugin file: finds it, makes it runnable on this machine
 * and checks its error handling against the simulated service.
 */
#include "e2e/artefact.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {

// An empty result means that KORVANE_DIST is unset or empty; a file missing from it fails the
// test, but the path is still returned.
std::string releaseFile(const std::string& name) {
  const char* dist = std::getenv("KORVANE_DIST");
  if (dist == nullptr || *dist == '\0') return "";
  const std::string path = std::string(dist) + "/" + name;
  EXPECT_TRUE(std::ifstream(path).good()) << "no " << path;
  return path;
}

std::string arm64Runner(const std::string& file, const TempDir& dir) {
  utsname machine{};
  if (uname(&machine) == 0 && std::string(machine.machine) == "aarch64") return file;
  // exec hands the exit status straight to the caller, and "$@" keeps the arguments apart. The
  // script lives in dir, so dir must outlast the runner.
  dir.write("korvane-arm64", "#!/bin/sh\nexec /usr/bin/qemu-aarch64-static '" + file + "' \"$@\"\n");
  const std::string runner = dir.file("korvane-arm64");
  EXPECT_EQ(runProgram({"/bin/chmod", "755", runner}).status, 0);
  return runner;
}

// What the JSON decoder reports, from the exception it caught, for the service's truncated answer.
constexpr const char* kDecodingError = "unexpected end of JSON input\n";

void expectErrorsCaughtOnWorkerThreads(const std::string& plugin) {
  // Every answer about the deployment but the first is cut short.
  SimProcess sim({"--fault", "malformed-body", "--fault-path", "^GET .*/update/web/$", "--fault-skip", "1"});
  PluginHost host(sim);
  host.setPlugin(plugin);
  createDirectly(sim, createBody("0", "0", "0",
                                 R"("description":"","label":"web","group_A":"web-v1","group_B":"web-v2",)"
                                 R"("algorithm":"rb","autotransition":false)"));
  const ChildResult waiting = host.run({"korvane-check-phase", "web", "-p", "test", "-w", "1h"});
  EXPECT_EQ(waiting.status, 1) << waiting.out << waiting.err;
  EXPECT_NE(waiting.out.find(kDecodingError), std::string::npos) << waiting.out;
  // One good answer and one cut short: the error ends the wait after two requests instead of using
  // up the hour.
  EXPECT_EQ(takeServed(sim).size(), 2u);

  // The one good answer is used up, so this command already meets a truncated one at its first
  // such request.
  const ChildResult worker = host.run({"korvane-show", "web"});
  EXPECT_EQ(worker.status, 1) << worker.out << worker.err;
  EXPECT_NE(worker.out.find(kDecodingError), std::string::npos) << worker.out;
}

}  // namespace korvane::testing
