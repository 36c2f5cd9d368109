/*
 * Runs the plug-in under the host emulator as a child process, with a login config and environment
 * that point it at the local service. The config is written at construction and again when the
 * locale changes, so each run finds it in the home directory. Every run assembles its arguments
 * and settings first, then checks the service address they lead to before starting anything.
 */
#include "e2e/plugin_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/cf_config.h"
#include "support/loopback_guard.h"

namespace korvane::testing {
namespace {

// The service address a run would use: the last --service-endpoint option, else CF_KORVANE_ENDPOINT as
// the settings leave it. Empty when neither names one (the plug-in would derive one from the login).
std::string serviceAddress(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::string address;
  for (const auto& setting : env) {
    const std::string name = "CF_KORVANE_ENDPOINT=";
    // No break: a later setting replaces an earlier one, so a test's own value beats the default
    // that run() puts before it.
    if (setting.rfind(name, 0) == 0) address = setting.substr(name.size());
  }
  std::string option;
  for (std::size_t i = 0; i < args.size(); ++i) {
    for (const char* form : {"-service-endpoint", "--service-endpoint"}) {
      if (args[i] == form && i + 1 < args.size()) option = args[i + 1];
      if (args[i].rfind(std::string(form) + "=", 0) == 0)
        option = args[i].substr(std::string(form).size() + 1);
    }
  }
  // An option that is missing or empty falls back to the environment's address.
  return option.empty() ? address : option;
}

}  // namespace

std::string pluginPath() {
  return KORVANE_BINARY_DIR "/src/app/korvane";
}
std::string cfhostPath() {
  return KORVANE_BINARY_DIR "/tools/cfhost/cfhost";
}

PluginHost::PluginHost(const SimProcess& sim) : sim_(sim) {
  writeConfig();
}

void PluginHost::setLocale(const std::string& locale) {
  locale_ = locale;
  writeConfig();
}

CfLogin hostLogin() {
  CfLogin login;
  login.accessToken = kAccessToken;
  login.orgGuid = "org-guid-1";
  login.orgName = kOrgName;
  login.spaceGuid = kSpaceGuid;
  login.spaceName = kSpaceName;
  return login;
}

void PluginHost::writeConfig() const {
  CfLogin login = hostLogin();
  login.locale = locale_;
  writeCfConfig(home_.path(), login);
}

ChildResult PluginHost::run(const std::vector<std::string>& commandAndArgs,
                            const std::vector<std::string>& env, const std::string& input) const {
  std::vector<std::string> argv = hostCommand_;
  argv.insert(argv.end(), {"run", plugin_});
  // The shell takes the file as $0 and the rest as "$@": with /dev/full it runs the host command
  // with its output sent there. Through exec, the status that comes back is the host's own.
  if (!stdout_.empty()) argv.insert(argv.begin(), {"/bin/sh", "-c", R"(exec "$@" >"$0")", stdout_});
  argv.insert(argv.end(), commandAndArgs.begin(), commandAndArgs.end());
  std::vector<std::string> fullEnv = hostEnv_;
  fullEnv.insert(
      fullEnv.end(),
      {"CF_HOME=" + (homeAsNamed_.empty() ? home_.path() : homeAsNamed_), "SSL_CERT_FILE=" + sim_.caFile(),
       "SSL_CERT_DIR=", "CF_KORVANE_ENDPOINT=" + sim_.endpoint(), "CF_COLOR=false",
       "CF_TRACE=", "LANG=", "LC_ALL=", "https_proxy=", "HTTPS_PROXY=", "no_proxy=127.0.0.1"});
  // Last, so that a test can override the defaults, as with CF_COLOR=true.
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  // The plug-in is a program of its own, out of the test's guard: its service address is checked here.
  if (const std::string address = serviceAddress(commandAndArgs, fullEnv); !isLoopbackUrl(address)) {
    ADD_FAILURE() << "the plug-in would reach for the service at \"" << address
                  << "\": tests reach only 127.0.0.1 and ::1";
    // ADD_FAILURE only records the failure; the throw is what keeps the program from starting.
    throw std::runtime_error("service address outside loopback");
  }
  return runProgram(argv, fullEnv, input);
}

std::string afterFirstLine(const std::string& out) {
  const auto nl = out.find('\n');
  return nl == std::string::npos ? "" : out.substr(nl + 1);
}

}  // namespace korvane::testing
