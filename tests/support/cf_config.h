#pragma once
// The host CLI's login state as cf itself writes it, for tests that run the plug-in through the host
// emulator: $CF_HOME/.cf/config.json in cf's own format, with a JWT-shaped access token.
#include <string>

namespace korvane::testing {

// A bearer token of the shape the host insists on ("bearer " and a JWT whose claims name the user);
// the signature is not a real one.
std::string bearerTokenFor(const std::string& userName);

struct CfLogin {
  std::string target = "https://api.example.com";
  std::string accessToken = bearerTokenFor("alice");
  std::string orgGuid;
  std::string orgName;
  std::string spaceGuid;
  std::string spaceName;
  std::string locale;
  bool sslDisabled = false;  // what `cf api --skip-ssl-validation` sets
};

// The file's text: ConfigVersion 4 and the members cf writes for a login.
std::string cfConfigJson(const CfLogin& login);

// Writes cfHome/.cf/config.json, creating .cf; cfHome is what CF_HOME then names.
void writeCfConfig(const std::string& cfHome, const CfLogin& login);

}  // namespace korvane::testing
