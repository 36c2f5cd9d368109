#pragma once
// History for lists and benchmarks: deployments created one after another before `now`, run through the
// state machine, so most are completed and the newest are still moving; some were paused, rolled back
// or failed. The same count always gives the same deployments (ids included).
#include <string>

#include "store.h"

namespace korvane::sim {

void seedDeployments(Store& store, const std::string& space, int count, ServiceTime now);

}  // namespace korvane::sim
