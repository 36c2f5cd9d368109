#pragma once
// The information block of the service-info command.
#include "model/records.h"
#include "shell/multi_cmd.h"

namespace korvane {

// Prints, one line each: "service endpoint: <endpoint>", "server version: <version>",
// "UI endpoint: <address>" (only when the service gave one), "backends:" and one line of three
// spaces and the name per cloud back-end, in the order received. Labels translated, header colour.
void RenderServiceInfo(const MultiCmd& cmd, const model::UpdateServerInfo& info);

}  // namespace korvane
