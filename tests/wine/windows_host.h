#pragma once
// The Windows plug-in file run as cf runs it on Windows: the host emulator built for Windows
// (cfhost.exe) starts it, both under wine in the build's own prefix (wine_prefix.sh), against the
// Linux local service on loopback. The service's certificate authority is in the Windows store of
// trusted roots, as a company's own would be.
#include <string>
#include <vector>

#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "support/child_process.h"

namespace korvane::testing {

inline constexpr const char* kWin64 = "korvane-win64.exe";

// The name a Windows program gives a file of this machine: "Z:\tmp\x" for /tmp/x.
std::string windowsName(const std::string& path);

// The settings every Windows program of the tests runs with (the prefix, wine's messages off).
std::vector<std::string> wineEnvironment();

// Runs a Windows program under wine: argv[0] is its path on this machine.
ChildResult runWindowsProgram(std::vector<std::string> argv, const std::vector<std::string>& env = {});

// Adds the certificate authority of the file to the trusted roots of the prefix's user, or takes it out.
void trustRoot(const std::string& caFile);
void distrustRoot(const std::string& caFile);

// Makes the host run plugin (a Windows file of this machine) through the Windows host emulator.
void runOnWindows(PluginHost& host, const std::string& plugin);

}  // namespace korvane::testing
