#pragma once
// `korvane-sim control ...`: a client of the rehearsal controls of a running service. It takes the
// service's address, its CA file and the token from the environment file the service wrote
// (--env-file FILE) or from the environment of a shell that sourced it, so the token is never on a
// command line, where every user of the machine could read it.
#include <iosfwd>
#include <string>
#include <vector>

namespace korvane::sim {

// Runs the client with the arguments after "control"; writes the service's answer (JSON) to `out`
// and errors to `err`. Returns the exit status: 0 when the service did as asked, 1 when it refused
// or could not be reached (the service's reason on `err`), 2 for a bad command line.
int runControl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of the client.
std::string controlUsage();

}  // namespace korvane::sim
