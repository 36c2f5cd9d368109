/*
 * Builds a cf command-line configuration for tests, with a JWT-shaped access token, and writes it
 * under a given home directory.
 */
#include "support/cf_config.h"

#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

namespace korvane::testing {
namespace {

std::string base64Url(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const unsigned char c : bytes) {
    // At most 4 bits are left over before each byte, so older bits shifted out of the top no
    // longer matter.
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kDigits[(bits >> count) & 63];
    }
  }
  // Leftover bits are padded with zeros on the right, without "=": the byte "M" (01001101) gives
  // "T", then 01 becomes 010000, "Q".
  if (count > 0) out += kDigits[(bits << (6 - count)) & 63];
  return out;
}

}  // namespace

std::string bearerTokenFor(const std::string& userName) {
  const nlohmann::json claims = {{"user_name", userName}, {"exp", 4102444800}};
  // The third part is fixed text, not computed from the claims.
  return "bearer " + base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claims.dump()) + "." +
         base64Url("test-signature");
}

std::string cfConfigJson(const CfLogin& login) {
  const nlohmann::json config = {
      {"ConfigVersion", 4},
      {"Target", login.target},
      {"AccessToken", login.accessToken},
      {"RefreshToken", ""},
      {"OrganizationFields", {{"GUID", login.orgGuid}, {"Name", login.orgName}}},
      {"SpaceFields", {{"GUID", login.spaceGuid}, {"Name", login.spaceName}, {"AllowSSH", true}}},
      {"Locale", login.locale},
      {"SSLDisabled", login.sslDisabled},
  };
  return config.dump(2) + "\n";
}

void writeCfConfig(const std::string& cfHome, const CfLogin& login) {
  ::mkdir((cfHome + "/.cf").c_str(), 0700);
  // The temporary stream closes with this statement, so the file is flushed before returning.
  std::ofstream(cfHome + "/.cf/config.json", std::ios::binary) << cfConfigJson(login);
}

}  // namespace korvane::testing
