#include "e2e/plugin_host.h"

#include "support/cf_config.h"

namespace korvane::testing {

std::string pluginPath() { return KORVANE_BINARY_DIR "/src/app/korvane"; }
std::string cfhostPath() { return KORVANE_BINARY_DIR "/tools/cfhost/cfhost"; }

PluginHost::PluginHost(const SimProcess& sim) : sim_(sim) { writeConfig(); }

void PluginHost::setLocale(const std::string& locale) {
  locale_ = locale;
  writeConfig();
}

void PluginHost::writeConfig() const {
  CfLogin login;
  login.accessToken = kAccessToken;
  login.orgGuid = "org-guid-1";
  login.orgName = kOrgName;
  login.spaceGuid = kSpaceGuid;
  login.spaceName = kSpaceName;
  login.locale = locale_;
  writeCfConfig(home_.path(), login);
}

ChildResult PluginHost::run(const std::vector<std::string>& commandAndArgs, const std::vector<std::string>& env,
                            const std::string& input) const {
  std::vector<std::string> argv = {cfhostPath(), "run", plugin_};
  if (!stdout_.empty()) argv.insert(argv.begin(), {"/bin/sh", "-c", R"(exec "$@" >"$0")", stdout_});
  argv.insert(argv.end(), commandAndArgs.begin(), commandAndArgs.end());
  std::vector<std::string> fullEnv = {"CF_HOME=" + home_.path(),
                                      "SSL_CERT_FILE=" + sim_.caFile(),
                                      "SSL_CERT_DIR=",
                                      "CF_KORVANE_ENDPOINT=" + sim_.endpoint(),
                                      "CF_COLOR=false",
                                      "CF_TRACE=",
                                      "LANG=",
                                      "LC_ALL=",
                                      "https_proxy=",
                                      "HTTPS_PROXY=",
                                      "no_proxy=127.0.0.1"};
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  return runProgram(argv, fullEnv, input);
}

std::string afterFirstLine(const std::string& out) {
  const auto nl = out.find('\n');
  return nl == std::string::npos ? "" : out.substr(nl + 1);
}

}  // namespace korvane::testing
