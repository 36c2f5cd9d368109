#pragma once
// A login for `cf` without a foundation: the access token the service expects, cf's configuration
// file as cf itself writes it (so cf, and the plug-in through it, find their target without asking any
// server), and a file of shell variables that point the plug-in at this service.
#include <map>
#include <optional>
#include <string>

#include "sim_time.h"

namespace korvane::sim {

// Who is logged in, and where: the org and space match the service's records.
struct LoginIdentity {
  std::string user;
  std::string org, orgGuid;
  std::string space, spaceGuid;
};

// A fresh JWT naming `user` (user_name), issued at `now` and expiring ten years later, signed with a
// random key that is thrown away: only this service and the plug-in read it. Each call gives another.
std::string makeAccessToken(const std::string& user, ServiceTime now);

// Writes DIR/.cf/config.json (ConfigVersion 4, mode 0600, folders 0700) targeting `apiEndpoint` with
// the access token "bearer TOKEN". Throws std::runtime_error.
void writeCfLogin(const std::string& dir, const std::string& apiEndpoint, const std::string& token,
                  const LoginIdentity& who);

// What the environment file sets: CF_HOME (when a login was written), CF_KORVANE_ENDPOINT,
// SSL_CERT_FILE (over HTTPS), KORVANE_SIM_TOKEN and KORVANE_SIM_PID.
struct ShellEnvironment {
  std::string cfHome;
  std::string endpoint;
  std::string caFile;
  std::string token;
  long pid = 0;
};

// The file's text: `export NAME='value'` lines for sh and bash.
std::string environmentScript(const ShellEnvironment& env);

// A word for sh: the text in single quotes, each ' written as '\''.
std::string shellQuote(const std::string& text);

// The variables an environment file sets, read back (the inverse of environmentScript: `export
// NAME='value'` lines; comments and empty lines are passed over). nullopt for any other line.
std::optional<std::map<std::string, std::string>> parseEnvironmentScript(const std::string& text);

}  // namespace korvane::sim
