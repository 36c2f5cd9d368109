#include "sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace korvane::sim {
namespace {

bool toInt(const std::string& s, long long lo, long long hi, long long& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && out >= lo && out <= hi;
}

}  // namespace

std::string usage() {
  return "usage: korvane-sim [options]\n"
         "  --port N               port on 127.0.0.1 (0: any free port; default 0)\n"
         "  --http                 plain HTTP instead of HTTPS\n"
         "  --cert-dir DIR         write ca.pem, server.pem and key.pem into DIR (default: a new temporary "
         "folder)\n"
         "  --cert FILE --key FILE serve with this certificate and key instead\n"
         "  --ca FILE              CA file to print with --cert/--key\n"
         "  --token T              access token to expect (\"T\" or \"bearer T\"); default: a random one,\n"
         "                         written into the login and the environment file\n"
         "  --login DIR            write a cf login for this service into DIR/.cf/config.json (CF_HOME=DIR)\n"
         "  --env-file FILE        write CF_HOME, CF_KORVANE_ENDPOINT, SSL_CERT_FILE, KORVANE_SIM_TOKEN and\n"
         "                         KORVANE_SIM_PID to FILE, to source from a shell\n"
         "  --user NAME            user of the login (default sim-user)\n"
         "  --space-guid GUID      space of the login (default: derived from --space-name)\n"
         "  --background           once listening and the files are written, go on in the background\n"
         "  --speed F              service time runs F times as fast as the wall clock (default 1)\n"
         "  --seed N               start with N deployments of history in the space given by --seed-space\n"
         "  --seed-space GUID      space of the seeded deployments\n"
         "  --state FILE           keep the state in FILE: loaded at start, saved after every change\n"
         "  --fault KIND           delay=MS | html404 | 500-status-text-only | malformed-body | empty-body "
         "|\n"
         "                         drop-connection | status=CODE | answer=STATUS:BODY\n"
         "  --fault-message TEXT   message of the error body of status=CODE\n"
         "  --fault-path REGEX     inject only into requests whose \"METHOD /raw/path\" matches REGEX\n"
         "  --fault-skip N         let the first N matching requests through\n"
         "  --fault-count N        inject into N matching requests only (default: all)\n"
         "  --info-version V       version in the service information (default 1.0.0-sim)\n"
         "  --ui-url URL           web interface address in the service information (default: this\n"
         "                         service's page, /ui/)\n"
         "  --cloud-backends LIST  comma-separated cloud back-ends in the service information (default "
         "local)\n"
         "  --instances N          instances of the original group (default 3)\n"
         "  --rollback-seconds S   service time a rollback takes (default 10)\n"
         "  --domain D             domain of the groups' routes (default apps.korvane.test)\n"
         "  --org NAME             organisation name in records (default demo-org)\n"
         "  --space-name NAME      space name in records (default dev)\n"
         "  --log                  one line per request on standard error\n"
         "  --journal FILE         append every request served (method, target, body, status) to FILE\n"
         "  --list-body FILE       answer every list request with the bytes of FILE (for benchmarks)\n"
         "  --no-compression       never compress answers, whatever the client accepts\n"
         "  --help                 this text\n";
}

std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error) {
  SimOptions o;
  std::optional<Fault> fault;
  std::string faultPath, faultMessage;
  long long faultSkip = 0, faultCount = -1;
  long long n = 0;
  using Setter = std::function<bool(const std::string&)>;
  const std::map<std::string, Setter> valued{
      {"--port",
       [&](const std::string& v) { return toInt(v, 0, 65535, n) && ((o.port = static_cast<int>(n)), true); }},
      {"--cert-dir", [&](const std::string& v) { return !v.empty() && ((o.certDir = v), true); }},
      {"--cert", [&](const std::string& v) { return !v.empty() && ((o.certFile = v), true); }},
      {"--key", [&](const std::string& v) { return !v.empty() && ((o.keyFile = v), true); }},
      {"--ca", [&](const std::string& v) { return !v.empty() && ((o.caFile = v), true); }},
      {"--token", [&](const std::string& v) { return !v.empty() && ((o.api.token = v), true); }},
      {"--login", [&](const std::string& v) { return !v.empty() && ((o.loginDir = v), true); }},
      {"--env-file", [&](const std::string& v) { return !v.empty() && ((o.envFile = v), true); }},
      {"--user", [&](const std::string& v) { return !v.empty() && ((o.user = v), true); }},
      {"--space-guid", [&](const std::string& v) { return !v.empty() && ((o.spaceGuid = v), true); }},
      {"--fault-message", [&](const std::string& v) { return (faultMessage = v), true; }},
      {"--speed",
       [&](const std::string& v) {
         char* end = nullptr;
         o.speed = std::strtod(v.c_str(), &end);
         return !v.empty() && *end == '\0' && std::isfinite(o.speed) && o.speed > 0;
       }},
      {"--seed",
       [&](const std::string& v) {
         return toInt(v, 0, 10'000'000, n) && ((o.seedCount = static_cast<int>(n)), true);
       }},
      {"--seed-space", [&](const std::string& v) { return !v.empty() && ((o.seedSpace = v), true); }},
      {"--state", [&](const std::string& v) { return !v.empty() && ((o.statePath = v), true); }},
      {"--journal", [&](const std::string& v) { return !v.empty() && ((o.api.journalPath = v), true); }},
      {"--list-body", [&](const std::string& v) { return !v.empty() && ((o.listBodyPath = v), true); }},
      {"--fault", [&](const std::string& v) { return (fault = parseFaultKind(v)).has_value(); }},
      {"--fault-path", [&](const std::string& v) { return (faultPath = v), true; }},
      {"--fault-skip", [&](const std::string& v) { return toInt(v, 0, 1LL << 62, faultSkip); }},
      {"--fault-count", [&](const std::string& v) { return toInt(v, 0, 1LL << 62, faultCount); }},
      {"--info-version", [&](const std::string& v) { return (o.api.service.version = v), true; }},
      {"--ui-url", [&](const std::string& v) { return (o.api.service.uiUrl = v), true; }},
      {"--cloud-backends",
       [&](const std::string& v) {
         o.api.service.cloudBackends.clear();
         for (std::size_t pos = 0; pos < v.size();) {
           const std::size_t comma = std::min(v.find(',', pos), v.size());
           if (comma > pos) o.api.service.cloudBackends.push_back(v.substr(pos, comma - pos));
           pos = comma + 1;
         }
         return true;
       }},
      {"--instances",
       [&](const std::string& v) {
         return toInt(v, 1, 1000, n) && ((o.env.instances = static_cast<int>(n)), true);
       }},
      {"--rollback-seconds",
       [&](const std::string& v) {
         return toInt(v, 0, 86400, n) && ((o.env.rollbackDuration = seconds(n)), true);
       }},
      {"--domain", [&](const std::string& v) { return !v.empty() && ((o.env.domain = v), true); }},
      {"--org", [&](const std::string& v) { return (o.env.org = v), true; }},
      {"--space-name", [&](const std::string& v) { return (o.env.spaceName = v), true; }},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--http") {
      o.https = false;
    } else if (arg == "--no-compression") {
      o.api.compress = false;
    } else if (arg == "--background") {
      o.background = true;
    } else if (arg == "--log") {
      o.api.log = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (auto it = valued.find(arg); it != valued.end()) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return std::nullopt;
      }
      const std::string value = argv[++i];
      if (!it->second(value)) {
        error = "bad value for " + arg + ": " + value;
        return std::nullopt;
      }
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (o.certFile.empty() != o.keyFile.empty()) {
    error = "--cert and --key go together";
    return std::nullopt;
  }
  if (o.seedCount > 0 && o.seedSpace.empty()) {
    error = "--seed needs --seed-space";
    return std::nullopt;
  }
  if (fault) {
    fault->pattern = faultPath;
    fault->message = faultMessage;
    fault->skip = faultSkip;
    fault->count = faultCount;
    try {
      FaultPlan check(fault);
    } catch (const std::regex_error&) {
      error = "bad regular expression for --fault-path: " + faultPath;
      return std::nullopt;
    }
  } else if (!faultPath.empty() || !faultMessage.empty() || faultSkip != 0 || faultCount != -1) {
    error = "--fault-path, --fault-message, --fault-skip and --fault-count need --fault";
    return std::nullopt;
  }
  o.api.fault = fault;
  return o;
}

}  // namespace korvane::sim
