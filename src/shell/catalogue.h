#pragma once
// The command catalogue announced to the host CLI: name, version and the commands with their help
// texts, usage texts and option descriptions, made from the commands' descriptors. English only;
// built afresh on every request.
#include <cstdint>
#include <string_view>

#include "host/plugin.h"
#include "shell/command_descriptor.h"

namespace korvane::shell {

// The build field of the version: the build setting read as a decimal integer, 999998 when it is not
// one.
std::int64_t getBuildNumberAsInt();
std::int64_t buildNumberFromText(std::string_view text);

host::PluginMetadata buildCatalogue(const CommandTable& commands);

}  // namespace korvane::shell
