#pragma once
// The information block of the service-info command.
#include <string_view>

#include "model/records.h"
#include "ui/ui.h"

namespace korvane::render {

// Prints, one line each: "service endpoint: <endpoint>", "server version: <version>",
// "UI endpoint: <address>" (only when the service gave one), "backends:" and one line of three
// spaces and the name per cloud back-end, in the order received. Labels translated, header colour.
void RenderServiceInfo(ui::UI& ui, std::string_view serviceEndpoint, const model::UpdateServerInfo& info);

}  // namespace korvane::render
