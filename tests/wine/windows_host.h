#pragma once
// The Windows plug-in file run as cf runs it on Windows: the host emulator built for Windows
// (cfhost.exe) starts it, both under wine in the build's own prefix (wine_prefix.sh), against the
// Linux local service on loopback. The service's certificate authority is in the Windows store of
// trusted roots, as a company's own would be.
#include <string>
#include <vector>

#include "e2e/authority.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "support/child_process.h"

namespace korvane::testing {

inline constexpr const char* kWin64 = "korvane-win64.exe";

// The host emulator built for Windows.
std::string windowsHostPath();

// What Go's own HTTP client on Windows prints for a GET of the URL: its error text, or the status.
std::string goClientSays(const std::string& url);

// The name a Windows program gives a file of this machine: "Z:\tmp\x" for /tmp/x.
std::string windowsName(const std::string& path);

// The file of this machine a Windows program names (a line break after it is dropped): "C:\\x" is
// the prefix's drive_c/x, "Z:\\tmp\\x" is /tmp/x.
std::string unixName(std::string windowsPath);

// The settings every Windows program of the tests runs with (the prefix, wine's messages off).
std::vector<std::string> wineEnvironment();

// Runs a Windows program under wine: argv[0] is its path on this machine.
ChildResult runWindowsProgram(std::vector<std::string> argv, const std::vector<std::string>& env = {});

// Adds the certificate authority of the file to the trusted roots of the prefix's user, or takes it out.
void trustRoot(const std::string& caFile);
void distrustRoot(const std::string& caFile);

// The local service for the Windows file: its certificate names 127.0.0.1 both as an address and
// as a DNS name, since wine's check of a server's name looks at the DNS names alone (Windows and the
// linux64 file take the address). Its authority is in the Windows store while the object lives,
// unless it is made untrusted.
class WindowsService {
 public:
  explicit WindowsService(const std::vector<std::string>& extraArgs = {}, bool trusted = true);
  ~WindowsService();
  WindowsService(const WindowsService&) = delete;
  WindowsService& operator=(const WindowsService&) = delete;
  const SimProcess& sim() const { return sim_; }
  void trust();

 private:
  Authority authority_;
  SimProcess sim_;
  bool trusted_ = false;
};

// Makes the host run plugin (a Windows file of this machine) through the Windows host emulator.
void runOnWindows(PluginHost& host, const std::string& plugin);

}  // namespace korvane::testing
