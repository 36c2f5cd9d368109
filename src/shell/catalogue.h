#pragma once
// The command catalogue announced to the host CLI: name, version and the eleven commands with their
// help texts, usage texts and option descriptions. English only; built afresh on every request.
#include <string_view>

#include "host/plugin.h"

namespace korvane {

// The build field of the version: the build setting read as a decimal integer, 999998 when it is not
// one.
int64_t getBuildNumberAsInt();
int64_t buildNumberFromText(std::string_view text);

host::PluginMetadata buildCatalogue();

}  // namespace korvane
