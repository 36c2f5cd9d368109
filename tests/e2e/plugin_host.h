#pragma once
// Runs the plug-in the way the host CLI does, through the host emulator (tools/cfhost), logged in as
// kUserName of kOrgName with kAccessToken and targeting the space kSpaceGuid / kSpaceName, against a
// SimProcess. The login is cf's own configuration file, $CF_HOME/.cf/config.json, as cf writes it.
#include <string>
#include <vector>

#include "e2e/sim_process.h"
#include "support/cf_config.h"
#include "support/child_process.h"

namespace korvane::testing {

// Paths of the programs under test.
std::string pluginPath();
std::string cfhostPath();

// The login every PluginHost writes: kUserName's token, kOrgName, the space kSpaceGuid / kSpaceName.
CfLogin hostLogin();

class PluginHost {
 public:
  explicit PluginHost(const SimProcess& sim);

  // Runs this plug-in executable instead of the one of the build (e.g. the packaged release file).
  void setPlugin(const std::string& path) { plugin_ = path; }

  // Runs the host emulator as this command instead of the build's cfhostPath() (e.g. the Windows
  // emulator under wine), with these environment settings first; the plug-in's path and CF_HOME are
  // given as the host names them (e.g. "Z:\\tmp\\..."). The configuration is still written into home().
  void setHost(std::vector<std::string> command, std::vector<std::string> env, std::string homeAsNamed) {
    hostCommand_ = std::move(command);
    hostEnv_ = std::move(env);
    homeAsNamed_ = std::move(homeAsNamed);
  }

  // Sends the standard output of later runs to this file (e.g. "/dev/full") instead of capturing it;
  // empty: capture it again.
  void setStdout(const std::string& path) { stdout_ = path; }

  // Sets the Locale of the host configuration (e.g. "fr-FR"); empty: none. Applies to later runs.
  void setLocale(const std::string& locale);

  // Runs `cf <command> <args...>`, e.g. run({"korvane-show", "web"}). The plug-in talks to the
  // service through CF_KORVANE_ENDPOINT, trusts its CA through SSL_CERT_FILE, and runs with colours
  // off, LANG and CF_TRACE unset; `env` entries ("NAME=value", "NAME=" to remove) come last and win.
  // A run whose service address (option or variable) is not on loopback fails the test unstarted.
  ChildResult run(const std::vector<std::string>& commandAndArgs, const std::vector<std::string>& env = {},
                  const std::string& input = "") const;

  // The CF_HOME folder; the host configuration is .cf/config.json in it.
  const std::string& home() const { return home_.path(); }

 private:
  void writeConfig() const;

  const SimProcess& sim_;
  TempDir home_;
  std::string locale_;
  std::string plugin_ = pluginPath();
  std::string stdout_;
  std::vector<std::string> hostCommand_ = {cfhostPath()};
  std::vector<std::string> hostEnv_;
  std::string homeAsNamed_;
};

// The output after the command's first line (the "Performing ..." opening line).
std::string afterFirstLine(const std::string& out);

}  // namespace korvane::testing
