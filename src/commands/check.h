#pragma once
// korvane-check-phase and korvane-check-status with the deployment fetch and the clock as
// parameters, so that tests can run the waits on a clock of their own. check_phase and check_status
// (commands.h) pass the service lookup and the steady clock.
#include <chrono>
#include <string_view>

#include "commands/polling_wait.h"
#include "errors/error.h"
#include "model/records.h"
#include "service/exchange.h"
#include "shell/multi_cmd.h"
#include "time/duration.h"

namespace korvane::commands {

// Fetches the deployment named by the user (service::getDeploymentByLabelOrId in the program).
using FetchDeployment = Result<model::Deployment> (*)(const service::Exchange& exchange,
                                                      std::string_view labelOrId);

// The waiting worker fetches the deployment again this long after the wait starts and after each
// poll, whatever the wait time.
inline constexpr Duration kPollInterval = std::chrono::seconds(10);

MaybeError checkPhase(shell::MultiCmd& cmd, FetchDeployment fetch, WaitClock& clock);
MaybeError checkStatus(shell::MultiCmd& cmd, FetchDeployment fetch, WaitClock& clock);

}  // namespace korvane::commands
