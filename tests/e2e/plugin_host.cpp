#include "e2e/plugin_host.h"

#include <nlohmann/json.hpp>

namespace korvane::testing {

std::string pluginPath() { return KORVANE_BINARY_DIR "/src/app/korvane"; }
std::string cfhostPath() { return KORVANE_BINARY_DIR "/tools/cfhost/cfhost"; }

PluginHost::PluginHost(const SimProcess& sim) : sim_(sim) { writeConfig(); }

void PluginHost::setLocale(const std::string& locale) {
  locale_ = locale;
  writeConfig();
}

void PluginHost::writeConfig() const {
  nlohmann::json config{{"SpaceFields", {{"GUID", kSpaceGuid}, {"Name", kSpaceName}}},
                        {"OrganizationFields", {{"GUID", "org-guid-1"}, {"Name", kOrgName}}},
                        {"Locale", locale_}};
  home_.write("config.json", config.dump());
}

ChildResult PluginHost::run(const std::vector<std::string>& commandAndArgs, const std::vector<std::string>& env,
                            const std::string& input) const {
  std::vector<std::string> argv = {cfhostPath(), "-api", "https://api.example.com", "-token", kAccessToken,
                                   "-user",      kUserName, "-org", kOrgName, "run", pluginPath()};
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
