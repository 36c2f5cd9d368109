#include "http_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "wire.h"

namespace korvane::sim {
namespace {

Reply error(int status, const std::string& exception, const std::string& message,
            const std::string& moreInfo = "") {
  return Reply{status, errorBody(status, exception, message, moreInfo), {}};
}

Reply fromRefusal(const Refusal& r) {
  return error(r.status, r.exception, r.message);
}

Reply fromOutcome(const Outcome& o, int okStatus = 200) {
  if (const auto* r = std::get_if<Refusal>(&o)) return fromRefusal(*r);
  return Reply{okStatus, std::get<std::string>(o), {}};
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

Api::Api(Store& store, ApiOptions options)
    : store_(store), options_(std::move(options)), faults_(options_.fault) {}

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
  const std::string prefix = "/v1/";
  if (path.rfind(prefix, 0) != 0 || path.back() != '/') return unknown;

  std::vector<std::string> segments;
  for (std::size_t pos = prefix.size(); pos < path.size();) {
    const std::size_t slash = path.find('/', pos);
    auto decoded = percentDecode(path.substr(pos, slash - pos));
    if (!decoded) return error(400, "IllegalArgumentException", "Malformed percent-encoding in the path");
    if (decoded->empty()) return unknown;
    segments.push_back(*decoded);
    pos = slash + 1;
  }

  Reply denied;
  if (!authorized(authorization, denied)) return denied;

  auto wrongMethod = [&](const char* allow) {
    Reply r = error(405, "MethodNotAllowedException", "Method " + method + " is not allowed on " + path);
    r.headers.emplace_back("Allow", allow);
    return r;
  };
  const std::size_t n = segments.size();
  if (n == 1 && segments[0] == "info") {
    if (method != "GET") return wrongMethod("GET");
    return Reply{200, infoJson(options_.cloudBackends, options_.version, options_.uiUrl), {}};
  }
  if (n < 2 || segments[1] != "update") return unknown;
  const std::string& space = segments[0];
  if (n == 2) {
    if (method == "GET") return Reply{200, options_.listBody ? *options_.listBody : store_.list(space), {}};
    if (method == "POST") return fromOutcome(store_.create(space, body), 201);
    return wrongMethod("GET, POST");
  }
  const std::string& key = segments[2];
  if (n == 3) {
    if (method == "GET") return fromOutcome(store_.get(space, key));
    if (method == "DELETE") {
      if (auto refusal = store_.remove(space, key, queryFlag(query, "force"))) return fromRefusal(*refusal);
      return Reply{204, "", {}};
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

void Api::install(httplib::Server& server) {
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string rawPath = req.target.substr(0, req.target.find('?'));
    const std::optional<Fault> fault = faults_.take(req.method, rawPath);
    Reply reply;
    if (fault && fault->kind == FaultKind::Delay)
      std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault && fault->kind == FaultKind::DropConnection) {
      dropConnection(req);
      reply = Reply{500, "", {}};
    } else if (fault && fault->kind == FaultKind::Html404) {
      res.status = 404;
      res.set_content(kHtml404, "text/html; charset=utf-8");
      reply.status = 404;
    } else if (fault && fault->kind == FaultKind::Answer) {
      res.status = fault->status;
      res.set_content(fault->body, answerContentType(fault->body));
      reply.status = fault->status;
    } else if (fault && fault->kind == FaultKind::StatusTextOnly500) {
      reply = Reply{500, R"({"statusText":"Internal Server Error"})", {}};
    } else {
      reply = handle(req.method, req.target, req.get_header_value("Authorization"), req.body);
      if (fault && reply.status < 400 &&
          (fault->kind == FaultKind::MalformedBody || fault->kind == FaultKind::EmptyBody)) {
        if (reply.status == 204) reply.status = 200;
        reply.body =
            fault->kind == FaultKind::MalformedBody ? std::string(R"({"_id": "5f1c0a)") : std::string();
      }
    }
    if (!(fault && (fault->kind == FaultKind::Html404 || fault->kind == FaultKind::Answer))) {
      res.status = reply.status;
      if (reply.status != 204) {  // moved, not copied: a list of 10,000 is 11 MB
        res.body = std::move(reply.body);
        // The HTTP library compresses "application/json" only, never the type with a charset.
        res.set_header("Content-Type",
                       options_.compress ? "application/json" : "application/json; charset=utf-8");
      }
      for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    }
    static std::mutex logMutex;
    if (options_.log) {
      std::lock_guard lock(logMutex);
      std::cerr << req.method << ' ' << req.target << " -> " << res.status << std::endl;
    }
    if (!options_.journalPath.empty()) {
      const nlohmann::json entry{
          {"method", req.method}, {"target", req.target}, {"body", req.body}, {"status", res.status}};
      std::lock_guard lock(logMutex);
      std::ofstream(options_.journalPath, std::ios::app)
          << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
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
