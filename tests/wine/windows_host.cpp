#include "wine/windows_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::testing {

std::string windowsName(const std::string& path) {
  std::string name = "Z:" + path;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::vector<std::string> wineEnvironment() {
  return {"WINEPREFIX=" KORVANE_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY=",
          "WAYLAND_DISPLAY="};
}

ChildResult runWindowsProgram(std::vector<std::string> argv, const std::vector<std::string>& env) {
  argv.insert(argv.begin(), KORVANE_WINE64);
  std::vector<std::string> fullEnv = wineEnvironment();
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  return runProgram(argv, fullEnv);
}

void trustRoot(const std::string& caFile) {
  const ChildResult r = runWindowsProgram({KORVANE_TRUST_ROOT, windowsName(caFile)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void distrustRoot(const std::string& caFile) {
  const ChildResult r = runWindowsProgram({KORVANE_TRUST_ROOT, "--remove", windowsName(caFile)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void runOnWindows(PluginHost& host, const std::string& plugin) {
  host.setPlugin(windowsName(plugin));
  host.setHost({KORVANE_WINE64, KORVANE_CFHOST_WINDOWS}, wineEnvironment(), windowsName(host.home()));
}

}  // namespace korvane::testing
