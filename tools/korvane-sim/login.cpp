/*
 * Makes what `cf` needs to find a local service without logging in: a signed token, a
 * configuration file under a private folder, and a script of shell variables that can be read
 * back. A token goes into the configuration after "bearer " and into the script as one variable;
 * nothing is kept between calls. environmentScript, shellQuote and parseEnvironmentScript share
 * one quoting form, so a change to one must be carried to the others. A failing random source or
 * signature throws std::runtime_error, while a script that does not parse gives nullopt.
 */
#include "login.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "private_files.h"

namespace korvane::sim {
namespace {

std::string base64url(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes: 32 bytes need 4 * 11 + 1 = 45.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The count leaves out the NUL, so this cut must come before the padding is looked for at the
  // end: 32 bytes give 44 characters, then 43 without the '='.
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::string randomBytes(std::size_t n) {
  std::string bytes(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no random bytes for the access token");
  return bytes;
}

std::string hexText(const std::string& bytes) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  // Unsigned, so that a byte from 0x80 up still gives indexes 0 to 15: 0xA7 becomes "a7". A signed
  // char would shift to a negative index.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

std::string makeAccessToken(const std::string& user, ServiceTime now) {
  const long long iat = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Drawn once, because `sub` and `user_id` must name the same user.
  const std::string userId = hexText(randomBytes(16));
  const nlohmann::ordered_json header{{"alg", "HS256"}, {"typ", "JWT"}};
  const nlohmann::ordered_json claims{
      {"jti", hexText(randomBytes(16))},
      {"sub", userId},
      {"scope", {"openid", "cloud_controller.read", "cloud_controller.write"}},
      {"client_id", "cf"},
      {"cid", "cf"},
      {"azp", "cf"},
      {"grant_type", "password"},
      {"user_id", userId},
      {"origin", "uaa"},
      {"user_name", user},
      {"email", user},
      {"iat", iat},
      {"exp", iat + 10LL * 365 * 24 * 3600},
      {"iss", "korvane-sim"},
      {"zid", "uaa"},
      {"aud", {"cloud_controller", "openid", "cf"}}};
  // The signature covers this exact text, so it is built once and returned as it stands; dumping
  // the JSON again for the result would risk a mismatch. dump() throws when `user` is not valid
  // UTF-8.
  const std::string signingInput = base64url(header.dump()) + "." + base64url(claims.dump());
  const std::string key = randomBytes(32);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac,
            &macLength))
    throw std::runtime_error("cannot sign the access token");
  // The MAC is binary and may hold zero bytes, so its length is passed along.
  return signingInput + "." + base64url(std::string(reinterpret_cast<const char*>(mac), macLength));
}

void writeCfLogin(const std::string& dir, const std::string& apiEndpoint, const std::string& token,
                  const LoginIdentity& who) {
  makePrivateFolder(dir);
  makePrivateFolder(dir + "/.cf");
  // The members and their order as cf writes its configuration; endpoints of services this rehearsal
  // does not have stay empty.
  const nlohmann::ordered_json config{
      {"ConfigVersion", 4},
      {"Target", apiEndpoint},
      {"APIVersion", ""},
      {"AuthorizationEndpoint", ""},
      {"DopplerEndPoint", ""},
      {"UaaEndpoint", ""},
      {"RoutingAPIEndpoint", ""},
      {"AccessToken", "bearer " + token},
      {"SSHOAuthClient", "ssh-proxy"},
      {"UAAOAuthClient", "cf"},
      {"UAAOAuthClientSecret", ""},
      {"UAAGrantType", ""},
      {"RefreshToken", ""},
      {"OrganizationFields", {{"GUID", who.orgGuid}, {"Name", who.org}}},
      {"SpaceFields", {{"GUID", who.spaceGuid}, {"Name", who.space}, {"AllowSSH", false}}},
      {"SSLDisabled", false},
      {"AsyncTimeout", 0},
      {"Trace", ""},
      {"ColorEnabled", ""},
      {"Locale", ""},
      {"PluginRepos", nlohmann::ordered_json::array()},
      {"MinCLIVersion", ""},
      {"MinRecommendedCLIVersion", ""},
      {"CFOnK8s", {{"Enabled", false}, {"AuthInfo", ""}}}};
  writeNewFile(dir + "/.cf/config.json", config.dump(2) + "\n");
}

// Between single quotes sh treats no character as special, so only the quote itself needs care: it
// closes the string, adds an escaped quote and opens the string again. Empty text gives '', still
// a word.
std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::optional<std::map<std::string, std::string>> parseEnvironmentScript(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A last line without a newline ends at the end of the text; `pos` then lands one past it and
    // the loop stops.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::string prefix = "export ";
    // The first '=' ends the name, so a value may hold more of them.
    const std::size_t eq = line.find('=');
    if (line.rfind(prefix, 0) != 0 || eq == std::string::npos || eq + 1 >= line.size() ||
        line[eq + 1] != '\'')
      return std::nullopt;
    // Quoted pieces with \' between them: 'it'\''s' is it's.
    std::string value;
    std::size_t i = eq + 1;
    while (i < line.size()) {
      if (line.compare(i, 2, "\\'") == 0) {
        value += '\'';
        i += 2;
        continue;
      }
      // Outside the quotes only \' may stand; a trailing space, for one, refuses the whole text.
      if (line[i] != '\'') return std::nullopt;
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      value += line.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    // When a name is set twice the later line wins, as it does in the shell.
    vars[line.substr(prefix.size(), eq - prefix.size())] = value;
  }
  return vars;
}

std::string environmentScript(const ShellEnvironment& env) {
  std::string out = "# korvane-sim at " + env.endpoint + ": source this file from sh or bash\n";
  auto set = [&out](const char* name, const std::string& value) {
    out += std::string("export ") + name + "=" + shellQuote(value) + "\n";
  };
  // An empty value leaves the variable out, so the shell that sources the script keeps its own
  // setting.
  if (!env.cfHome.empty()) set("CF_HOME", env.cfHome);
  set("CF_KORVANE_ENDPOINT", env.endpoint);
  if (!env.caFile.empty()) set("SSL_CERT_FILE", env.caFile);
  set("KORVANE_SIM_TOKEN", env.token);
  set("KORVANE_SIM_PID", std::to_string(env.pid));
  return out;
}

}  // namespace korvane::sim
