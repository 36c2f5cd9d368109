/*
 * Turns one command line into one HTTP request to a running service and prints the answer.
 * Arguments are split into words and options, the first word picks a row of kVerbs, and that row's
 * limits are checked before its builder makes the Request. Only then are the service's address and
 * token looked up, so a bad command line gives 2 even when no service is named, and later failures
 * give 1. Steps that can fail return a variant holding either their result or the text of the
 * complaint.
 */
#include "control_client.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <variant>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "login.h"
#include "private_files.h"
#include "whole_number.h"

namespace korvane::sim {
namespace {

using nlohmann::ordered_json;

// The command line after "control": the verb's words and the options given.
struct Command {
  // The verb comes first until runControl removes it, so a builder sees only the words after it.
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // a switch holds ""
};

// The body is sent with POST alone; runControl ignores it for GET and DELETE.
struct Request {
  std::string method;
  std::string path;
  std::string body;  // JSON; empty for none
};

// A request, or the complaint about the command line.
using Built = std::variant<Request, std::string>;

// Options, with whether they take a value.
const std::pair<std::string_view, bool> kOptions[] = {
    {"--env-file", true}, {"--message", true}, {"--space", true}, {"--path", true},
    {"--skip", true},     {"--count", true},   {"--all", false},
};

// A path segment with every byte but the unreserved ones %-escaped (a label may hold "/" or blanks).
std::string segment(const std::string& text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would give a negative index into hex. "a/b"
  // becomes "a%2Fb", and a two-byte UTF-8 letter C3 A9 becomes "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

Built show(const Command&) {
  return Request{"GET", "/control/", ""};
}

Built clock(const Command& c) {
  const std::string& action = c.words[0];
  // kVerbs allows one or two words for every clock action, so the exact number is checked with
  // each action. "clock hold 5" falls through to the message at the end.
  if ((action == "hold" || action == "release") && c.words.size() == 1)
    return Request{"POST", "/control/clock", ordered_json{{"action", action}}.dump()};
  if (action == "advance" && c.words.size() == 2) {
    char* end = nullptr;
    // strtod leaves end at the first character it did not use, so "1.5x" is refused. Empty text
    // would pass that test with the value 0 and is checked apart. "nan", "inf" and an overflowing
    // "1e999" fail isfinite.
    const double seconds = std::strtod(c.words[1].c_str(), &end);
    if (*end != '\0' || c.words[1].empty() || !std::isfinite(seconds) || seconds < 0)
      return "advance takes a number of seconds from 0, not " + c.words[1];
    return Request{"POST", "/control/clock",
                   ordered_json{{"action", "advance"}, {"seconds", seconds}}.dump()};
  }
  if (action == "show" && c.words.size() == 1) return Request{"GET", "/control/clock", ""};
  return std::string("clock takes hold, release, advance SECONDS or show");
}

// The phase is sent as typed, name or number, and the service decides whether it is one. Options
// not given are left out of the body rather than sent empty.
Built fail(const Command& c) {
  ordered_json body{{"deployment", c.words[0]}, {"phase", c.words[1]}};
  if (auto it = c.options.find("--message"); it != c.options.end()) body["message"] = it->second;
  if (auto it = c.options.find("--space"); it != c.options.end()) body["space"] = it->second;
  return Request{"POST", "/control/fail", body.dump()};
}

Built fault(const Command& c) {
  ordered_json body{{"fault", c.words[0]}};
  if (auto it = c.options.find("--message"); it != c.options.end()) body["message"] = it->second;
  if (auto it = c.options.find("--path"); it != c.options.end()) body["path"] = it->second;
  for (const char* name : {"--skip", "--count"}) {
    auto it = c.options.find(name);
    if (it == c.options.end()) continue;
    // The service takes these two only as JSON integers, so the text is converted here instead of
    // being passed on.
    const auto n = wholeNumber<long long>(it->second);
    if (!n) return std::string(name) + " takes a whole number, not " + it->second;
    // Adding 2 to the pointer skips the dashes: "--skip" becomes the member "skip".
    body[name + 2] = *n;
  }
  return Request{"POST", "/control/fault", body.dump()};
}

// cancel-fail DEPLOYMENT | --all; cancel-fault ID | --all.
Built cancel(const Command& c, const std::string& what) {
  const bool all = c.options.count("--all") > 0;
  // Exactly one of the two must be given. With both a word and --all, or with neither, the two
  // sides are equal and the command is refused, so leaving out the name never cancels everything.
  if (all == (c.words.size() == 1))
    return "name one " + std::string(what == "fail" ? "deployment" : "fault") + " or --all";
  // With --all the path ends at /control/fail or /control/fault, which cancels all of them.
  // Otherwise the escaped word follows: the label "eu/west" gives /control/fail/eu%2Fwest, still a
  // single segment.
  return Request{"DELETE", "/control/" + what + (all ? "" : "/" + segment(c.words[0])), ""};
}

// One command. The builders index words without checking, so minWords must cover every word that
// build reads unconditionally. The options listed are those beyond --env-file, which every command
// takes.
struct Verb {
  std::string_view name;
  std::size_t minWords, maxWords;
  std::vector<std::string_view> options;
  const char* usage;
  Built (*build)(const Command&);
};

// The two cancel commands share one function through lambdas. These must capture nothing, or they
// would not convert to the plain function pointer in build.
const Verb kVerbs[] = {
    {"show", 0, 0, {}, "show                    the clock, the faults and the failures armed", show},
    {"clock", 1, 2, {}, "clock hold|release|show | clock advance SECONDS", clock},
    {"fail",
     2,
     2,
     {"--message", "--space"},
     "fail DEPLOYMENT PHASE [--message TEXT] [--space GUID]\n"
     "                        fail the deployment (label or id) when it reaches PHASE",
     fail},
    {"cancel-fail",
     0,
     1,
     {"--all"},
     "cancel-fail DEPLOYMENT | --all",
     [](const Command& c) { return cancel(c, "fail"); }},
    {"fault",
     1,
     1,
     {"--message", "--path", "--skip", "--count"},
     "fault KIND [--message TEXT] [--path REGEX] [--skip N] [--count N]\n"
     "                        add a fault (the kinds of korvane-sim --fault)",
     fault},
    {"cancel-fault",
     0,
     1,
     {"--all"},
     "cancel-fault ID | --all",
     [](const Command& c) { return cancel(c, "fault"); }},
};

// Splits the arguments into words and options; an error text for an unknown option or a missing value.
std::variant<Command, std::string> split(const std::vector<std::string>& args) {
  Command c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only a leading "--" marks an option, so "-5" is a word.
    if (a.rfind("--", 0) != 0) {
      c.words.push_back(a);
      continue;
    }
    const auto* option =
        std::find_if(std::begin(kOptions), std::end(kOptions), [&](const auto& o) { return o.first == a; });
    if (option == std::end(kOptions)) return "unknown option " + a;
    if (!option->second) {
      c.options[a] = "";
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like: "--message --all" sets the
      // message to "--all". An option given twice keeps its last value.
      c.options[a] = args[++i];
    } else {
      return "option " + a + " needs a value";
    }
  }
  return c;
}

// Where the service is and how to prove who we are.
struct Target {
  std::string endpoint, caFile, token;
};

// The settings come wholly from the file or wholly from the environment, never mixed. A variable
// that is not set becomes an empty string through operator[] and is caught by the tests below.
std::variant<Target, std::string> targetOf(const Command& c) {
  std::map<std::string, std::string> vars;
  if (auto it = c.options.find("--env-file"); it != c.options.end()) {
    auto parsed = parseEnvironmentScript(readOwnFile(it->second, "environment file"));
    if (!parsed) return it->second + " is not an environment file korvane-sim wrote";
    vars = std::move(*parsed);
  } else {
    for (const char* name : {"CF_KORVANE_ENDPOINT", "SSL_CERT_FILE", "KORVANE_SIM_TOKEN"})
      if (const char* v = std::getenv(name)) vars[name] = v;
  }
  Target t{vars["CF_KORVANE_ENDPOINT"], vars["SSL_CERT_FILE"], vars["KORVANE_SIM_TOKEN"]};
  if (t.endpoint.empty() || t.token.empty())
    return std::string(
        "no service named: give --env-file FILE (the file korvane-sim --env-file wrote) or source it");
  // The service listens on this machine only: the token goes nowhere else.
  bool loopback = false;
  // The colon after the host demands a port, and also keeps a longer name such as
  // localhost.example from matching.
  for (const char* host : {"://127.0.0.1:", "://localhost:", "://[::1]:"})
    loopback = loopback || t.endpoint.find(host) != std::string::npos;
  if (!loopback || (t.endpoint.rfind("https://", 0) != 0 && t.endpoint.rfind("http://", 0) != 0))
    return "CF_KORVANE_ENDPOINT " + t.endpoint + " is not a korvane-sim on this machine";
  // runControl verifies the server against this file, so an https endpoint without one is refused
  // here. Plain http needs none.
  if (t.endpoint.rfind("https://", 0) == 0 && t.caFile.empty())
    return std::string("no CA file (SSL_CERT_FILE) for the service's HTTPS");
  // The service listens on 127.0.0.1: "localhost" is connected to by its address, so that no name is
  // ever looked up (the static program must not reach the C library's name service modules).
  if (const auto at = t.endpoint.find("://localhost:"); at != std::string::npos)
    t.endpoint.replace(at + 3, 9, "127.0.0.1");
  return t;
}

}  // namespace

std::string controlUsage() {
  std::string text =
      "usage: korvane-sim control [--env-file FILE] COMMAND\n"
      "  The service's address and token come from FILE (what korvane-sim --env-file wrote) or from the\n"
      "  environment (CF_KORVANE_ENDPOINT, SSL_CERT_FILE, KORVANE_SIM_TOKEN). Commands:\n";
  // The list is built from kVerbs, so a new row shows up in the usage text by itself.
  for (const Verb& v : kVerbs) text += std::string("  ") + v.usage + "\n";
  return text;
}

int runControl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usageError = [&](const std::string& text) {
    err << "korvane-sim control: " << text << "\n" << controlUsage();
    return 2;
  };
  auto split_ = split(args);
  if (auto* text = std::get_if<std::string>(&split_)) return usageError(*text);
  Command c = std::get<Command>(std::move(split_));
  if (c.words.empty()) return usageError("name a command");
  // This must be a copy: the next line erases the word it comes from.
  const std::string verbName = c.words.front();
  c.words.erase(c.words.begin());
  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs)
    if (v.name == verbName) verb = &v;
  if (!verb) return usageError("unknown command " + verbName);
  // split only knows whether an option exists at all; whether this command takes it is decided
  // here. "clock hold --skip 1" passes split and is refused at this point.
  for (const auto& [name, value] : c.options)
    if (name != "--env-file" &&
        std::find(verb->options.begin(), verb->options.end(), name) == verb->options.end())
      return usageError(verbName + " takes no option " + name);
  // This must come before build, which reads words by index.
  if (c.words.size() < verb->minWords || c.words.size() > verb->maxWords)
    return usageError("usage: " + std::string(verb->usage));
  Built built = verb->build(c);
  if (auto* text = std::get_if<std::string>(&built)) return usageError(*text);
  const Request& request = std::get<Request>(built);

  std::variant<Target, std::string> target;
  // Reading the environment file may throw. That is reported without the usage text and gives 1,
  // since the command line itself was well formed.
  try {
    target = targetOf(c);
  } catch (const std::exception& e) {
    err << "korvane-sim control: " << e.what() << "\n";
    return 1;
  }
  if (auto* text = std::get_if<std::string>(&target)) {
    err << "korvane-sim control: " << *text << "\n";
    return 1;
  }
  const Target& t = std::get<Target>(target);
  httplib::Client client(t.endpoint);
  if (!t.caFile.empty()) {
    client.set_ca_cert_path(t.caFile.c_str());
    client.enable_server_certificate_verification(true);
  }
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(30, 0);
  const httplib::Headers headers{{"Authorization", "bearer " + t.token}};
  httplib::Result res = request.method == "GET" ? client.Get(request.path, headers)
                        : request.method == "POST"
                            ? client.Post(request.path, headers, request.body, "application/json")
                            : client.Delete(request.path, headers);
  // An empty result means that no HTTP answer came, for example because the connection failed or
  // timed out. A refusal by the service is an answer and is handled below by its status.
  if (!res) {
    err << "korvane-sim control: cannot reach korvane-sim at " << t.endpoint << ": "
        << httplib::to_string(res.error()) << "\n";
    return 1;
  }
  // Parsing without exceptions: a body that is not JSON gives a discarded value, and both outcomes
  // below then print the raw body instead.
  const ordered_json answer = ordered_json::parse(res->body, nullptr, false);
  // Redirects count as failures too. The service's own "message" is shown when there is one,
  // otherwise the whole body.
  if (res->status >= 300) {
    const bool hasMessage = answer.is_object() && answer.contains("message") && answer["message"].is_string();
    err << "korvane-sim control: " << (hasMessage ? answer["message"].get<std::string>() : res->body)
        << " (status " << res->status << ")\n";
    return 1;
  }
  out << (answer.is_discarded() ? res->body : answer.dump(2)) << "\n";
  return 0;
}

}  // namespace korvane::sim
