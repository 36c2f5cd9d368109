#include "http_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "private_files.h"
#include "web_page.h"
#include "wire.h"

namespace korvane::sim {
namespace {

Reply error(int status, const std::string& exception, const std::string& message,
            const std::string& moreInfo = "") {
  return Reply{status, errorBody(status, exception, message, moreInfo), {}, {}};
}

Reply fromRefusal(const Refusal& r) {
  return error(r.status, r.exception, r.message);
}

Reply fromOutcome(const Outcome& o, int okStatus = 200) {
  if (const auto* r = std::get_if<Refusal>(&o)) return fromRefusal(*r);
  return Reply{okStatus, std::get<std::string>(o), {}, {}};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool queryFlag(const std::string& query, const std::string& name) {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    const std::size_t amp = std::min(query.find('&', pos), query.size());
    const std::string pair = query.substr(pos, amp - pos);
    if (pair == name + "=true") return true;
    pos = amp + 1;
  }
  return false;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Shuts down the connection that carries `req`, so the client gets no answer at all.
void dropConnection(const httplib::Request& req) {
  rlimit lim{};
  const int maxFd =
      getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 65536 ? static_cast<int>(lim.rlim_cur) : 65536;
  auto portOf = [](const sockaddr_storage& a) -> int {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
  };
  for (int fd = 0; fd < maxFd; ++fd) {
    sockaddr_storage local{}, peer{};
    socklen_t ll = sizeof local, pl = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
    if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::mutex outputMutex;  // one log or journal line at a time

// The phase a control request names: its number (0 to 4) or its name in any letter case.
std::optional<int> phaseOf(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const long long n = value.get<long long>();
    if (n >= 0 && n < kPhaseCount) return static_cast<int>(n);
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string name = lower(value.get<std::string>());
  for (int i = 0; i < kPhaseCount; ++i)
    if (name == lower(phaseName(static_cast<Phase>(i)))) return i;
  return std::nullopt;
}

std::string textMember(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const char* const kHtml404 =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";

}  // namespace

std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

Api::Api(Store& store, ApiOptions options, ScaledClock* clock)
    : store_(store), options_(std::move(options)), clock_(clock), faults_(options_.fault) {
  if (!options_.journalPath.empty()) journal_ = openForAppend(options_.journalPath);
}

Api::~Api() {
  if (journal_ >= 0) ::close(journal_);
}

void Api::setAddress(const std::string& scheme, int port) {
  port_ = port;
  if (options_.uiUrl.empty()) options_.uiUrl = scheme + "://127.0.0.1:" + std::to_string(port) + "/ui/";
}

bool Api::hostAllowed(const std::string& host) const {
  if (port_ == 0) return true;
  const std::string h = lower(host), port = ":" + std::to_string(port_);
  for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
    if (h == name + port) return true;
  return false;
}

Reply Api::page(const std::string& method, const std::string& path) {
  if (method != "GET") {
    Reply r = error(405, "MethodNotAllowedException", "The web page is read-only");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  Reply r;
  const std::string name = path.substr(std::string("/ui/").size());
  if (name == "state.json") {
    r.body = store_.pageState();
  } else if (const WebFile* file = webFile(name)) {
    r.body = std::string(file->body);
    r.contentType = std::string(file->contentType);
  } else {
    return error(404, "ResourceNotFoundException", "No such page: " + path);
  }
  r.headers = {{"Cache-Control", "no-store"},
               {"Content-Security-Policy",
                "default-src 'none'; script-src 'self'; style-src 'self'; "
                "connect-src 'self'; img-src 'self'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"}};
  return r;
}

Reply Api::control(const std::string& method, const std::vector<std::string>& segments,
                   const std::string& body) {
  const std::string what = segments.size() == 1 ? segments[0] : "";
  const Reply unknown = error(404, "ResourceNotFoundException",
                              "No such control; there are /control/fail, /control/clock and /control/fault");
  nlohmann::json j = nlohmann::json::object();
  if (!body.empty()) {
    j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
      return error(400, "IllegalArgumentException", "The request body must be a JSON object");
  }
  auto wrongMethod = [&](const char* allow) {
    Reply r =
        error(405, "MethodNotAllowedException", "Method " + method + " is not allowed on /control/" + what);
    r.headers.emplace_back("Allow", allow);
    return r;
  };
  if (what == "fail") {
    if (method != "POST") return wrongMethod("POST");
    const std::string key = textMember(j, "deployment");
    const auto phase = j.contains("phase") ? phaseOf(j.at("phase")) : std::nullopt;
    if (key.empty() || !phase)
      return error(
          400, "IllegalArgumentException",
          "Name the deployment (\"deployment\": label or id) and the phase (\"phase\": a name or 0 to 3)");
    return fromOutcome(store_.failInPhase(textMember(j, "space"), key, *phase, textMember(j, "message")));
  }
  if (what == "clock") {
    if (method != "GET" && method != "POST") return wrongMethod("GET, POST");
    if (!clock_) return error(409, "IllegalStateException", "This service's clock cannot be controlled");
    if (method == "POST") {
      const std::string action = textMember(j, "action");
      if (action == "hold") {
        clock_->hold();
      } else if (action == "release") {
        clock_->release();
      } else if (action == "advance") {
        auto it = j.find("seconds");
        if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
            it->get<double>() > 1e9)
          return error(400, "IllegalArgumentException", "\"advance\" needs \"seconds\": a number from 0");
        clock_->advance(std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(it->get<double>())));
      } else {
        return error(400, "IllegalArgumentException", "\"action\" must be hold, release or advance");
      }
    }
    return Reply{
        200, Json{{"service_time", formatRfc3339(clock_->now())}, {"held", clock_->held()}}.dump(), {}, {}};
  }
  if (what == "fault") {
    if (method == "DELETE") {
      faults_.set(std::nullopt);
      return Reply{200, R"({"fault":null})", {}, {}};
    }
    if (method != "PUT") return wrongMethod("PUT, DELETE");
    std::optional<Fault> fault = parseFaultKind(textMember(j, "fault"));
    if (!fault)
      return error(400, "IllegalArgumentException",
                   "\"fault\" must be one of delay=MS, html404, 500-status-text-only, malformed-body, "
                   "empty-body, drop-connection, status=CODE, answer=STATUS:BODY");
    fault->message = textMember(j, "message");
    fault->pattern = textMember(j, "path");
    for (auto [key, into] : {std::pair{"skip", &fault->skip}, std::pair{"count", &fault->count}}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      if (!it->is_number_integer() || it->get<long long>() < (into == &fault->count ? -1 : 0))
        return error(400, "IllegalArgumentException", std::string("\"") + key + "\" must be a whole number");
      *into = it->get<long long>();
    }
    try {
      faults_.set(fault);
    } catch (const std::regex_error&) {
      return error(400, "IllegalArgumentException", "\"path\" is not a valid regular expression");
    }
    return Reply{200, Json{{"fault", textMember(j, "fault")}}.dump(), {}, {}};
  }
  return unknown;
}

bool Api::authorized(const std::string& authorization, Reply& reply) const {
  if (authorization.empty()) {
    reply = error(401, "UnauthorizedException", "Authorization header is missing",
                  "Send the access token in the Authorization header");
    return false;
  }
  if (options_.token.empty()) return true;
  if (authorization == options_.token) return true;
  const std::string scheme = "bearer ";
  if (authorization.size() > scheme.size() &&
      equalsIgnoreCase(authorization.substr(0, scheme.size()), scheme) &&
      authorization.substr(scheme.size()) == options_.token)
    return true;
  reply = error(401, "UnauthorizedException", "Access token is not valid",
                "The token was not accepted by the service");
  return false;
}

Reply Api::handle(const std::string& method, const std::string& target, const std::string& authorization,
                  const std::string& body) {
  const std::size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  const Reply unknown = error(404, "ResourceNotFoundException", "No such resource: " + method + " " + path);
  if (path == "/" || path == "/ui") return Reply{302, "", {{"Location", "/ui/"}}, "text/plain"};
  if (path.rfind("/ui/", 0) == 0) return page(method, path);
  const bool isControl = path.rfind("/control/", 0) == 0;
  const std::string prefix = isControl ? "/control/" : "/v1/";
  if (path.rfind(prefix, 0) != 0) return unknown;
  if (!isControl && path.back() != '/') return unknown;

  std::vector<std::string> segments;
  for (std::size_t pos = prefix.size(); pos < path.size();) {
    const std::size_t slash = std::min(path.find('/', pos), path.size());
    auto decoded = percentDecode(path.substr(pos, slash - pos));
    if (!decoded) return error(400, "IllegalArgumentException", "Malformed percent-encoding in the path");
    if (decoded->empty()) return unknown;
    segments.push_back(*decoded);
    pos = slash + 1;
  }

  Reply denied;
  if (!authorized(authorization, denied)) return denied;
  if (isControl) return control(method, segments, body);

  auto wrongMethod = [&](const char* allow) {
    Reply r = error(405, "MethodNotAllowedException", "Method " + method + " is not allowed on " + path);
    r.headers.emplace_back("Allow", allow);
    return r;
  };
  const std::size_t n = segments.size();
  if (n == 1 && segments[0] == "info") {
    if (method != "GET") return wrongMethod("GET");
    return Reply{200, infoJson(options_.cloudBackends, options_.version, options_.uiUrl), {}, {}};
  }
  if (n < 2 || segments[1] != "update") return unknown;
  const std::string& space = segments[0];
  if (n == 2) {
    if (method == "GET")
      return Reply{200, options_.listBody ? *options_.listBody : store_.list(space), {}, {}};
    if (method == "POST") return fromOutcome(store_.create(space, body), 201);
    return wrongMethod("GET, POST");
  }
  const std::string& key = segments[2];
  if (n == 3) {
    if (method == "GET") return fromOutcome(store_.get(space, key));
    if (method == "DELETE") {
      if (auto refusal = store_.remove(space, key, queryFlag(query, "force"))) return fromRefusal(*refusal);
      return Reply{204, "", {}, {}};
    }
    return wrongMethod("GET, DELETE");
  }
  if (n == 5 && segments[3] == "action") {
    const std::string& action = segments[4];
    if (action != "step" && action != "abort" && action != "pause" && action != "resume") return unknown;
    if (method != "PUT") return wrongMethod("PUT");
    if (action == "step") return fromOutcome(store_.step(space, key, body));
    if (action == "abort") return fromOutcome(store_.abort(space, key, body));
    if (action == "pause") return fromOutcome(store_.pause(space, key));
    return fromOutcome(store_.resume(space, key));
  }
  return unknown;
}

void Api::record(const std::string& method, const std::string& target, const std::string& body, int status) {
  if (!options_.log && journal_ < 0) return;
  const std::string time = formatRfc3339(std::chrono::system_clock::now());
  std::lock_guard lock(outputMutex);
  if (options_.log) std::cerr << time << ' ' << method << ' ' << target << " -> " << status << std::endl;
  if (journal_ >= 0) {
    const nlohmann::ordered_json entry{
        {"time", time}, {"method", method}, {"target", target}, {"body", body}, {"status", status}};
    if (!writeAll(journal_, entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"))
      std::cerr << "korvane-sim: cannot write the journal" << std::endl;
  }
}

void Api::install(httplib::Server& server) {
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string rawPath = req.target.substr(0, req.target.find('?'));
    Reply reply;
    std::optional<Fault> fault;
    const bool forUs = hostAllowed(req.get_header_value("Host"));
    // Faults are the service's misbehaviour: the controls and the page are never touched by them.
    if (forUs && rawPath.rfind("/v1/", 0) == 0) fault = faults_.take(req.method, rawPath);
    if (fault && fault->kind == FaultKind::Delay)
      std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (!forUs) {
      // A page elsewhere that had a name resolve to the loopback address must not drive the service.
      reply = error(403, "ForbiddenException",
                    "The Host header must name this service: 127.0.0.1, localhost or [::1] with its port");
    } else if (fault && fault->kind == FaultKind::DropConnection) {
      dropConnection(req);
      reply = Reply{500, "", {}, {}};
    } else if (fault && fault->kind == FaultKind::Html404) {
      reply = Reply{404, kHtml404, {}, "text/html; charset=utf-8"};
    } else if (fault && fault->kind == FaultKind::Answer) {
      reply = Reply{fault->status, fault->body, {}, answerContentType(fault->body)};
    } else if (fault && fault->kind == FaultKind::StatusTextOnly500) {
      reply = Reply{500, R"({"statusText":"Internal Server Error"})", {}, {}};
    } else if (fault && fault->kind == FaultKind::Status) {
      reply = error(fault->status, "InjectedFaultException",
                    fault->message.empty() ? "Injected fault: status " + std::to_string(fault->status)
                                           : fault->message);
    } else {
      reply = handle(req.method, req.target, req.get_header_value("Authorization"), req.body);
      if (fault && reply.status < 400 &&
          (fault->kind == FaultKind::MalformedBody || fault->kind == FaultKind::EmptyBody)) {
        if (reply.status == 204) reply.status = 200;
        reply.body =
            fault->kind == FaultKind::MalformedBody ? std::string(R"({"_id": "5f1c0a)") : std::string();
      }
    }
    res.status = reply.status;
    if (reply.status != 204) {  // moved, not copied: a list of 10,000 is 11 MB
      res.body = std::move(reply.body);
      // The HTTP library compresses "application/json" only, never the type with a charset.
      res.set_header("Content-Type", !reply.contentType.empty() ? reply.contentType
                                     : options_.compress        ? "application/json"
                                                                : "application/json; charset=utf-8");
    }
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    // The page asks for its state every second: that is not worth a line.
    if (!(forUs && rawPath.rfind("/ui/", 0) == 0)) record(req.method, req.target, req.body, res.status);
  };
  // A PUT or POST without a body may come without Content-Length (libcurl sends none); the server
  // would refuse it before routing, so such requests are answered here, with an empty body.
  server.set_pre_routing_handler([serve](const httplib::Request& req, httplib::Response& res) {
    const bool needsBody = req.method == "PUT" || req.method == "POST" || req.method == "PATCH";
    if (!needsBody || req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
      return httplib::Server::HandlerResponse::Unhandled;
    serve(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const std::string any = "[\\s\\S]*";
  server.Get(any, serve);
  server.Post(any, serve);
  server.Put(any, serve);
  server.Delete(any, serve);
  server.Patch(any, serve);
}

}  // namespace korvane::sim
