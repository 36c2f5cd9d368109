/*
 * Takes HTTP requests from the listener to the part that answers them and puts the answer back on
 * the wire. The handler set up by install() checks the Host header, asks the fault plan about /v1/
 * requests, and either answers with the fault or calls Api::handle, which splits the path, checks
 * the token and dispatches. The reply is then copied into the library's response and journalled.
 * Handlers read the ports and options without a lock, so setAddress has to come before serving
 * starts. The stop flag has its own mutex, shared by stop() and the requests held in a delay.
 */
#include "http_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include <httplib.h>

#include "page.h"

namespace korvane::sim {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Shuts down the connection that carries `req`, so the client gets no answer at all.
void dropConnection(const httplib::Request& req) {
  // The request object gives ports but no descriptor, so the socket is looked up among the
  // process's descriptors. The scan ends at the descriptor limit, or at 65536 when that is larger,
  // unlimited or unreadable.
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
    // Numbers that are not open sockets fail here, and the listening socket, which shares the
    // local port, fails the peer lookup below because it has no peer.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
    // Which port is local matters: a client socket in the same process has the two swapped and
    // must not be taken for the server's end.
    if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

const char* const kHtml404 =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";

// The answer a fault makes in place of the service's, or nullopt when the request is to be carried
// out (a delay has been waited already; malformed and empty bodies replace the answer afterwards).
std::optional<Reply> faultReply(const Fault& fault, const httplib::Request& req) {
  // Each case that returns a reply keeps the request from being carried out: neither the token
  // check nor the store is reached.
  switch (fault.kind) {
    case FaultKind::DropConnection:
      dropConnection(req);
      // The client never sees this reply. It gives the caller something to finish with, and its
      // 500 is the status the journal shows.
      return Reply{500, "", {}, {}};
    case FaultKind::Html404:
      return Reply{404, kHtml404, {}, "text/html; charset=utf-8"};
    case FaultKind::Answer:
      return Reply{fault.status, fault.body, {}, answerContentType(fault.body)};
    case FaultKind::StatusTextOnly500:
      return Reply{500, R"({"statusText":"Internal Server Error"})", {}, {}};
    case FaultKind::Status:
      return errorReply(
          fault.status, "InjectedFaultException",
          fault.message.empty() ? "Injected fault: status " + std::to_string(fault.status) : fault.message);
    case FaultKind::Delay:
    case FaultKind::MalformedBody:
    case FaultKind::EmptyBody:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: "%41" at the end of the text passes, "%4" does not.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%2F" the digits are 2 and 15, giving 47, the code of "/".
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Initialisation follows the order of the members in the class: options_ takes over the argument
// before faults_ and journal_ read from it, and controls_ keeps a reference to faults_, so both
// act on the same plan. A bad pattern in the starting fault throws from here.
Api::Api(Store& store, ApiOptions options, ScaledClock* clock)
    : store_(store),
      options_(std::move(options)),
      clock_(clock),
      faults_(options_.fault),
      controls_(store, clock, faults_),
      journal_(options_.log, options_.journalPath) {}

void Api::setAddress(const std::string& scheme, int port, int pagePort) {
  port_ = port;
  pagePort_ = pagePort;
  // The page a person can open: beside HTTPS its own plain HTTP listener, which a browser opens
  // without trusting the service's certificate authority.
  if (options_.service.uiUrl.empty())
    options_.service.uiUrl = pagePort ? "http://127.0.0.1:" + std::to_string(pagePort) + "/ui/"
                                      : scheme + "://127.0.0.1:" + std::to_string(port) + "/ui/";
}

bool Api::hostAllowed(const std::string& host) const {
  return hostAllowed(host, port_);
}

bool Api::hostAllowed(const std::string& host, int listening) const {
  if (listening == 0) return true;
  // The whole header is compared, port included: with port 8080, "LocalHost:8080" matches, while
  // "localhost" alone does not.
  const std::string h = lower(host), port = ":" + std::to_string(listening);
  for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
    if (h == name + port) return true;
  return false;
}

void Api::stop() {
  {
    // Setting the flag under the mutex keeps a request in delay() from testing it, missing the
    // notification and then sleeping its full time.
    std::lock_guard lock(stopMutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
}

void Api::delay(std::chrono::milliseconds length) {
  std::unique_lock lock(stopMutex_);
  // The wait gives up the mutex, so many requests can be held at once. The predicate ignores
  // spurious wake-ups and returns at once when the service has already stopped.
  stopping_.wait_for(lock, length, [this] { return stopped_; });
}

bool Api::authorized(const std::string& authorization, Reply& reply) const {
  if (authorization.empty()) {
    reply = errorReply(401, "UnauthorizedException", "Authorization header is missing",
                       "Send the access token in the Authorization header");
    return false;
  }
  if (options_.token.empty()) return true;
  if (authorization == options_.token) return true;
  const std::string scheme = "bearer ";
  // The token may come bare or after "Bearer " in any letter case; the token itself is compared
  // exactly.
  if (authorization.size() > scheme.size() &&
      equalsIgnoreCase(authorization.substr(0, scheme.size()), scheme) &&
      authorization.substr(scheme.size()) == options_.token)
    return true;
  reply = errorReply(401, "UnauthorizedException", "Access token is not valid",
                     "The token was not accepted by the service");
  return false;
}

Reply Api::handle(const std::string& method, const std::string& target, const std::string& authorization,
                  const std::string& body) {
  const std::size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  const Reply unknown =
      errorReply(404, "ResourceNotFoundException", "No such resource: " + method + " " + path);
  if (path == "/" || path == "/ui") return Reply{302, "", {{"Location", "/ui/"}}, "text/plain"};
  if (path.rfind("/ui/", 0) == 0) return servePage(store_, controls_, clock_, method, path, query);
  const bool isControl = path.rfind("/control/", 0) == 0;
  const std::string prefix = isControl ? "/control/" : "/v1/";
  if (path.rfind(prefix, 0) != 0) return unknown;
  if (!isControl && path.back() != '/') return unknown;

  std::vector<std::string> segments;
  // Splitting comes before decoding, so "/v1/a%2Fb/" yields the single segment "a/b". An empty
  // segment, as in "/v1/a//b/", is a 404. Without a closing slash, as in "/control/clock", min()
  // makes the end of the path close the last segment.
  for (std::size_t pos = prefix.size(); pos < path.size();) {
    const std::size_t slash = std::min(path.find('/', pos), path.size());
    auto decoded = percentDecode(path.substr(pos, slash - pos));
    if (!decoded)
      return errorReply(400, "IllegalArgumentException", "Malformed percent-encoding in the path");
    if (decoded->empty()) return unknown;
    segments.push_back(*decoded);
    pos = slash + 1;
  }

  Reply denied;
  // Path errors are answered before this point, so a malformed path gets its 400 or 404 whatever
  // the token.
  if (!authorized(authorization, denied)) return denied;
  if (isControl) return controls_.handle(method, segments, body);
  return serveService(store_, options_.service, method, segments, path, query, body);
}

void Api::install(httplib::Server& server, bool pageOnly) {
  // The handler captures this, so the Api must outlive the server's use of it.
  auto serve = [this, pageOnly](const httplib::Request& req, httplib::Response& res) {
    const std::string rawPath = req.target.substr(0, req.target.find('?'));
    Reply reply;
    std::optional<Fault> fault;
    const bool forUs = hostAllowed(req.get_header_value("Host"), pageOnly ? pagePort_ : port_);
    const bool isPage = rawPath == "/" || rawPath == "/ui" || rawPath.rfind("/ui/", 0) == 0;
    // Faults are the service's misbehaviour: the controls and the page are never touched by them.
    if (forUs && rawPath.rfind("/v1/", 0) == 0) fault = faults_.take(req.method, rawPath);
    // After the wait faultReply returns nullopt for a delay, and the request goes on as usual.
    if (fault && fault->kind == FaultKind::Delay) delay(std::chrono::milliseconds(fault->delayMs));
    std::optional<Reply> faulty = forUs && fault ? faultReply(*fault, req) : std::nullopt;
    if (!forUs) {
      // A page elsewhere that had a name resolve to the loopback address must not drive the service.
      reply =
          errorReply(403, "ForbiddenException",
                     "The Host header must name this service: 127.0.0.1, localhost or [::1] with its port");
    } else if (faulty) {
      reply = std::move(*faulty);
    } else if (pageOnly && !isPage) {
      reply = errorReply(404, "ResourceNotFoundException",
                         "Only the web page is served here, under /ui/; the service is at " +
                             options_.service.uiUrl.substr(0, options_.service.uiUrl.rfind("/ui/")));
    } else {
      reply = handle(req.method, req.target, req.get_header_value("Authorization"), req.body);
      // The request has already been carried out, so its changes stand even though the client gets
      // an unusable body. Error answers keep their own body.
      if (fault && reply.status < 400 &&
          (fault->kind == FaultKind::MalformedBody || fault->kind == FaultKind::EmptyBody)) {
        // A 204 is sent without body or Content-Type below, which would hide the fault.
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
    if (!(forUs && isPage)) journal_.record(req.method, req.target, req.body, res.status);
  };
  // A PUT or POST without a body may come without Content-Length (libcurl sends none); the server
  // would refuse it before routing, so such requests are answered here, with an empty body.
  server.set_pre_routing_handler([serve](const httplib::Request& req, httplib::Response& res) {
    const bool needsBody = req.method == "PUT" || req.method == "POST" || req.method == "PATCH";
    // Unhandled lets the library read the body and go on to the handlers registered below.
    if (!needsBody || req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
      return httplib::Server::HandlerResponse::Unhandled;
    serve(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Unlike ".", this class also matches line breaks, which a decoded path can contain.
  const std::string any = "[\\s\\S]*";
  server.Get(any, serve);
  server.Post(any, serve);
  server.Put(any, serve);
  server.Delete(any, serve);
  server.Patch(any, serve);
}

}  // namespace korvane::sim
