#pragma once
// The service as a program: reads its state, writes its certificates, login and environment file,
// listens, tells how to reach it (or goes into the background), and serves until a stop signal.
#include "sim_options.h"

namespace korvane::sim {

// Returns the exit status (0 after a stop signal). Throws std::runtime_error with the user's text
// when the service cannot start. The stop signals must be blocked in every thread (main does so).
int runService(SimOptions options);

}  // namespace korvane::sim
