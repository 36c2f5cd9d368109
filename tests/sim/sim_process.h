#pragma once
// korvane-sim as a process of its own, for the tests that run the program: started with the token
// "t" from its environment (never on its command line), its lines read as it writes them, stopped
// with SIGTERM.
#include <sys/types.h>

#include <string>
#include <vector>

#include <httplib.h>

#include "support/child_process.h"

namespace korvane::sim {

// The program of this build.
extern const char* const kSim;
inline const httplib::Headers kAuth{{"Authorization", "bearer t"}};
// The token "t" reaches the service through the environment.
inline const char* const kTokenVariable = "KORVANE_SIM_TEST_TOKEN=t";
inline const std::vector<std::string> kTokenOptions{"--token-env", "KORVANE_SIM_TEST_TOKEN"};

// Runs korvane-sim to its end with `args`, expecting the token "t".
korvane::testing::ChildResult runSim(std::vector<std::string> args);

// The program running in the background; stopped with SIGTERM at the end. It expects the token "t"
// unless it writes a login or an environment file (then the token is a random one) or is given one.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The next line of standard output (waits up to 20 s; empty when none comes).
  std::string line();
  // The port of an address line ("listening on http://127.0.0.1:PORT").
  static int port(const std::string& addressLine);
  pid_t pid() const { return pid_; }
  // Stops it with SIGTERM and returns its exit status (128 + signal number when a signal ended it).
  // A service still running `seconds` later fails the test with what it wrote, is killed, and gives -1.
  int stop(int seconds = 10);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace korvane::sim
