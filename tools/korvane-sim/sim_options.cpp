/*
 * Turns the command line into SimOptions by way of one table, which serves both the parser and the
 * usage text, so a new option needs only a new entry. parseOptions looks up each argument, takes a
 * value if the entry names one and lets the entry's setter check and store it. The setters write
 * into a Parsed, because the parts of a fault can come before --fault itself. Once all arguments
 * are read, finish() checks the options against each other and assembles the fault.
 */
#include "sim_options.h"
#include "whole_number.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace korvane::sim {
namespace {

// What the command line builds: the options, and the parts of a --fault given in any order.
struct Parsed {
  SimOptions o;
  // Stays empty until --fault is read; finish() then copies the parts below into it.
  std::optional<Fault> fault;
  std::string faultPath, faultMessage;
  // -1 means that no --fault-count was given; the option itself accepts nothing below 0, so the
  // two cannot be confused.
  long long faultSkip = 0, faultCount = -1;
};

// Both bounds are allowed values. On a refusal `out` keeps its old value, so a default survives.
bool toInt(const std::string& s, long long lo, long long hi, long long& out) {
  const auto n = wholeNumber<long long>(s);
  if (!n || *n < lo || *n > hi) return false;
  out = *n;
  return true;
}

// T must be able to hold everything from lo to hi, because the cast does not check; the range test
// has to come first.
template <class T>
bool intInto(const std::string& s, long long lo, long long hi, T& into) {
  long long n = 0;
  if (!toInt(s, lo, hi, n)) return false;
  into = static_cast<T>(n);
  return true;
}

// For options where an empty value makes no sense; many of these fields use empty to mean "not
// given".
bool textInto(const std::string& s, std::string& into) {
  if (s.empty()) return false;
  into = s;
  return true;
}

// One option: its name, the name of its value (null for a switch), its line of the usage text (a
// "\n" starts a continuation line), and what it sets (false: the value is refused).
struct Option {
  std::string_view name;
  // Also decides the parsing: with a name here the next argument is consumed, with null the setter
  // gets an empty string.
  const char* value;
  const char* help;
  // A plain function pointer, so a setter cannot capture anything and must reach its target
  // through Parsed.
  bool (*set)(Parsed&, const std::string&);
};

// The order here is the order of the usage text. A switch's setter must still return true: those
// that turn something off negate the assignment, as in !(x = false). An option given twice runs
// its setter twice, so the later value wins.
const Option kOptions[] = {
    {"--port", "N", "port on 127.0.0.1 (0: any free port; default 0)",
     [](Parsed& p, const std::string& v) { return intInto(v, 0, 65535, p.o.port); }},
    {"--page-port", "N", "port of the web page's own plain HTTP listener beside HTTPS (default 0: any)",
     [](Parsed& p, const std::string& v) { return intInto(v, 0, 65535, p.o.pagePort); }},
    {"--http", nullptr, "plain HTTP instead of HTTPS",
     [](Parsed& p, const std::string&) { return !(p.o.https = false); }},
    {"--cert-dir", "DIR", "write ca.pem, server.pem and key.pem into DIR (default: a new temporary folder)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.certDir); }},
    {"--cert", "FILE", "serve with this certificate (with --key) instead",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.certFile); }},
    {"--key", "FILE", "the key of --cert",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.keyFile); }},
    {"--ca", "FILE", "CA file to print with --cert/--key",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.caFile); }},
    {"--token-file", "FILE",
     "expect the access token on the first line of FILE (\"T\" or \"bearer T\");\n"
     "default: a random one, written into the login and the environment file",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.tokenFile); }},
    {"--token-env", "NAME", "expect the access token held by the environment variable NAME",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.tokenEnv); }},
    {"--login", "DIR", "write a cf login for this service into DIR/.cf/config.json (CF_HOME=DIR)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.loginDir); }},
    {"--env-file", "FILE",
     "write CF_HOME, CF_KORVANE_ENDPOINT, SSL_CERT_FILE, KORVANE_SIM_TOKEN and\n"
     "KORVANE_SIM_PID to FILE, to source from a shell",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.envFile); }},
    {"--user", "NAME", "user of the login (default sim-user)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.user); }},
    {"--space-guid", "GUID", "space of the login (default: derived from --space-name)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.spaceGuid); }},
    {"--background", nullptr, "once listening and the files are written, go on in the background",
     [](Parsed& p, const std::string&) { return p.o.background = true; }},
    {"--speed", "F", "service time runs F times as fast as the wall clock (default 1)",
     [](Parsed& p, const std::string& v) {
       char* end = nullptr;
       p.o.speed = std::strtod(v.c_str(), &end);
       // The whole text must be a number: "2x" stops at 'x' and is refused. The empty text needs
       // its own test, because strtod then leaves `end` at the terminator, as after a full match.
       // "inf" and "nan" parse but are not finite.
       return !v.empty() && *end == '\0' && std::isfinite(p.o.speed) && p.o.speed > 0;
     }},
    {"--seed", "N", "start with N deployments of history in the login's space (or --seed-space)",
     [](Parsed& p, const std::string& v) { return intInto(v, 0, 10'000'000, p.o.seedCount); }},
    {"--seed-space", "GUID", "space of the seeded deployments",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.seedSpace); }},
    {"--state", "FILE", "keep the state in FILE: loaded at start, saved after every change",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.statePath); }},
    {"--fault", "KIND",
     "delay=MS | html404 | 500-status-text-only | malformed-body | empty-body |\n"
     "drop-connection | status=CODE | answer=STATUS:BODY",
     [](Parsed& p, const std::string& v) { return (p.fault = parseFaultKind(v)).has_value(); }},
    {"--fault-message", "TEXT", "message of the error body of status=CODE",
     [](Parsed& p, const std::string& v) { return (p.faultMessage = v), true; }},
    {"--fault-path", "REGEX", "inject only into requests whose \"METHOD /raw/path\" matches REGEX",
     [](Parsed& p, const std::string& v) { return (p.faultPath = v), true; }},
    {"--fault-skip", "N", "let the first N matching requests through",
     [](Parsed& p, const std::string& v) { return toInt(v, 0, 1LL << 62, p.faultSkip); }},
    {"--fault-count", "N", "inject into N matching requests only (default: all)",
     [](Parsed& p, const std::string& v) { return toInt(v, 0, 1LL << 62, p.faultCount); }},
    {"--info-version", "V", "version in the service information (default 1.0.0-sim)",
     [](Parsed& p, const std::string& v) { return (p.o.api.service.version = v), true; }},
    {"--ui-url", "URL",
     "web interface address in the service information (default: this\nservice's page, /ui/)",
     [](Parsed& p, const std::string& v) { return (p.o.api.service.uiUrl = v), true; }},
    {"--cloud-backends", "LIST", "comma-separated cloud back-ends in the service information (default local)",
     [](Parsed& p, const std::string& v) {
       auto& list = p.o.api.service.cloudBackends;
       // The given list replaces the default instead of adding to it, and a repeated option starts
       // afresh.
       list.clear();
       for (std::size_t pos = 0; pos < v.size();) {
         const std::size_t comma = std::min(v.find(',', pos), v.size());
         // Empty items are dropped: "a,,b" gives "a" and "b", and an empty value gives an empty
         // list, which is accepted.
         if (comma > pos) list.push_back(v.substr(pos, comma - pos));
         pos = comma + 1;
       }
       return true;
     }},
    {"--instances", "N", "instances of the original group (default 3)",
     [](Parsed& p, const std::string& v) { return intInto(v, 1, 1000, p.o.env.instances); }},
    {"--rollback-seconds", "S", "service time a rollback takes (default 10)",
     [](Parsed& p, const std::string& v) {
       long long n = 0;
       // The comma operator makes the assignment count as true; it runs only after the range check
       // has passed.
       return toInt(v, 0, 86400, n) && ((p.o.env.rollbackDuration = seconds(n)), true);
     }},
    {"--domain", "D", "domain of the groups' routes (default apps.korvane.test)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.env.domain); }},
    {"--org", "NAME", "organisation name in records (default demo-org)",
     [](Parsed& p, const std::string& v) { return (p.o.env.org = v), true; }},
    {"--space-name", "NAME", "space name in records (default dev)",
     [](Parsed& p, const std::string& v) { return (p.o.env.spaceName = v), true; }},
    {"--log", nullptr, "one line per request on standard error",
     [](Parsed& p, const std::string&) { return p.o.api.log = true; }},
    {"--journal", "FILE", "append every request served (method, target, body, status) to FILE",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.api.journalPath); }},
    {"--list-body", "FILE", "answer every list request with the bytes of FILE (for benchmarks)",
     [](Parsed& p, const std::string& v) { return textInto(v, p.o.listBodyPath); }},
    {"--no-compression", nullptr, "never compress answers, whatever the client accepts",
     [](Parsed& p, const std::string&) { return !(p.o.api.compress = false); }},
    {"--help", nullptr, "this text", [](Parsed& p, const std::string&) { return p.o.help = true; }},
};

// Matches whole names only, so "--port=80" is unknown: a value has to be an argument of its own.
// The result points into the static table and stays valid.
const Option* find(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const Option& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

// The checks that concern several options; an empty text when they agree.
std::string finish(Parsed& p) {
  SimOptions& o = p.o;
  // True when exactly one of the two is given; both or neither pass.
  if (o.certFile.empty() != o.keyFile.empty()) return "--cert and --key go together";
  if (!o.tokenFile.empty() && !o.tokenEnv.empty()) return "--token-file and --token-env exclude each other";
  if (p.fault) {
    // Overwrites these fields with what the separate options gave, or with their defaults.
    p.fault->pattern = p.faultPath;
    p.fault->message = p.faultMessage;
    p.fault->skip = p.faultSkip;
    p.fault->count = p.faultCount;
    try {
      // Built only to compile the pattern and then dropped, so a bad one is reported as a usage
      // error before the service starts.
      FaultPlan check(p.fault);  // throws for a bad pattern
    } catch (const std::regex_error&) {
      return "bad regular expression for --fault-path: " + p.faultPath;
    }
  } else if (!p.faultPath.empty() || !p.faultMessage.empty() || p.faultSkip != 0 || p.faultCount != -1) {
    // Reached when a part differs from its default though no --fault was given; it would otherwise
    // be ignored silently.
    return "--fault-path, --fault-message, --fault-skip and --fault-count need --fault";
  }
  o.api.fault = p.fault;
  return "";
}

}  // namespace

std::string usage() {
  constexpr std::size_t column = 25;  // where the help texts start
  std::string text = "usage: korvane-sim [options]\n";
  for (const Option& option : kOptions) {
    std::string head = "  " + std::string(option.name);
    if (option.value) head += std::string(" ") + option.value;
    // Pads to the help column, but leaves at least one space: "  --port N" grows from 10 to 25
    // characters, while a head of 30 would become 31.
    head.resize(std::max(column, head.size() + 1), ' ');
    text += head;
    for (const char* c = option.help; *c; ++c) {
      text += *c;
      // Indents the continuation line, so that it starts under the help text above it.
      if (*c == '\n') text += std::string(column, ' ');
    }
    text += '\n';
  }
  return text;
}

// On failure the result is empty and `error` holds the text for the user; on success `error` is
// emptied. Parsing stops at the first bad argument, but --help does not stop it, so a mistake
// after --help is still reported.
std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error) {
  Parsed p;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the lookup, so the user gets the reason instead of "unknown option"; the
    // message does not repeat the token.
    if (arg == "--token") {
      error =
          "--token is not taken: every user of this machine sees a command line (ps); give the token with "
          "--token-file FILE or --token-env NAME";
      return std::nullopt;
    }
    const Option* option = find(arg);
    if (!option) {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    std::string value;
    if (option->value) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like: in "--cert --key" the text "--key" becomes
      // the certificate's file name.
      value = argv[++i];
    }
    if (!option->set(p, value)) {
      error = "bad value for " + arg + ": " + value;
      return std::nullopt;
    }
  }
  error = finish(p);
  if (!error.empty()) return std::nullopt;
  // The move is spelled out because a member of a local, unlike the local itself, would be copied
  // on return.
  return std::move(p.o);
}

}  // namespace korvane::sim
