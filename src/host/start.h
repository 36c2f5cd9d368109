#pragma once
// The plug-in runner: talks to the host CLI over its loopback RPC port (argv[1]) and either sends the
// metadata ("SendMetadata") or runs a command through Plugin::Run with the real connection.
#include "host/plugin.h"

namespace korvane::host {

// Returns when the command has run; ends the process itself for a metadata request and on failures.
void Start(Plugin& plugin, int argc, char** argv);

}  // namespace korvane::host
