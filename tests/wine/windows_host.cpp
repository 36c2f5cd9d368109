/*
 * Translates file names between this machine and wine's drives, runs Windows programs under wine
 * with one fixed environment, and ties a service's certificate authority to the Windows store for
 * an object's lifetime. The helpers here start their programs through runWindowsProgram;
 * runOnWindows instead gives the same wine command and environment to a PluginHost for its own
 * runs.
 */
#include "wine/windows_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::testing {

std::string windowsName(const std::string& path) {
  std::string name = "Z:" + path;
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string unixName(std::string windowsPath) {
  while (!windowsPath.empty() && (windowsPath.back() == '\n' || windowsPath.back() == '\r'))
    windowsPath.pop_back();
  std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
  if (windowsPath.rfind("Z:", 0) == 0 || windowsPath.rfind("z:", 0) == 0) return windowsPath.substr(2);
  if (windowsPath.rfind("C:", 0) == 0 || windowsPath.rfind("c:", 0) == 0) {
    return std::string(KORVANE_WINE_PREFIX) + "/drive_c" + windowsPath.substr(2);
  }
  // Marks the test as failed but lets it go on, with the slashes already turned.
  ADD_FAILURE() << "no file of this machine: " << windowsPath;
  return windowsPath;
}

std::vector<std::string> wineEnvironment() {
  // Wine turns the arguments and the environment into UTF-16 by the character set of LC_CTYPE (the
  // plug-in reads LANG, not this).
  return {"WINEPREFIX=" KORVANE_WINE_PREFIX,
          "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml=",
          "DISPLAY=",
          "WAYLAND_DISPLAY=",
          "LC_CTYPE=C.UTF-8"};
}

ChildResult runWindowsProgram(std::vector<std::string> argv, const std::vector<std::string>& env) {
  argv.insert(argv.begin(), KORVANE_WINE64);
  std::vector<std::string> fullEnv = wineEnvironment();
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  return runProgram(argv, fullEnv);
}

std::string windowsHostPath() {
  return KORVANE_CFHOST_WINDOWS;
}

std::string goClientSays(const std::string& url) {
  const ChildResult r = runWindowsProgram({KORVANE_HTTP_ORACLE, url});
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(r.status, 0) << r.err;
  // Drops the last character, the end of the printed line; on empty output size() - 1 would wrap.
  return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

void trustRoot(const std::string& caFile) {
  const ChildResult r = runWindowsProgram({KORVANE_TRUST_ROOT, windowsName(caFile)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

void distrustRoot(const std::string& caFile) {
  // With --remove the program adds the certificate before it deletes it, so one that is not in the
  // store is no failure.
  const ChildResult r = runWindowsProgram({KORVANE_TRUST_ROOT, "--remove", windowsName(caFile)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

namespace {

std::vector<std::string> serverOptions(const Authority& authority, std::vector<std::string> extraArgs) {
  std::vector<std::string> args = authority.serverFor("loopback", "IP:127.0.0.1,DNS:127.0.0.1");
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return args;
}

}  // namespace

// authority_ is declared before sim_, so it is already built when the options for sim_ are made
// from it.
WindowsService::WindowsService(const std::vector<std::string>& extraArgs, bool trusted)
    : sim_(serverOptions(authority_, extraArgs)) {
  if (trusted) trust();
}

WindowsService::~WindowsService() {
  if (trusted_) distrustRoot(sim_.caFile());
}

// A failed ASSERT leaves trustRoot alone, so trusted_ is set even then and the destructor still
// takes the certificate out.
void WindowsService::trust() {
  trustRoot(sim_.caFile());
  trusted_ = true;
}

void runOnWindows(PluginHost& host, const std::string& plugin) {
  host.setPlugin(windowsName(plugin));
  host.setHost({KORVANE_WINE64, KORVANE_CFHOST_WINDOWS}, wineEnvironment(), windowsName(host.home()));
}

}  // namespace korvane::testing
