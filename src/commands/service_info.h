#pragma once
// korvane-service-info: the service endpoint in use and what the service says about itself.
#include "errors/error.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

// Takes the shared options only and no positional argument; needs no target space. Sends GET
// /info/ and prints "OK", an empty line and the information block, or "FAILED" and returns the
// exchange's error.
MaybeError info(shell::MultiCmd& cmd);

}  // namespace korvane::commands
