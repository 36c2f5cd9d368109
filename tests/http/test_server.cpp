/*
 * Runs an HTTPS server in a forked process and steers it from the test over a second, plain HTTP
 * port. The constructor makes the certificates, forks, and learns both port numbers through a
 * pipe. After that answer() posts a canned response as JSON to the control port and received()
 * fetches the recorded requests from it. In the child, the service and the control interface run
 * on different threads and share the answers and the record under one mutex. The toJson functions
 * and their FromJson counterparts define the format between the two processes and must change
 * together.
 */
#include "http/test_server.h"

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "text/ascii.h"

namespace korvane::testing {

namespace {

void run(const std::vector<std::string>& argv) {
  const ChildResult r = runProgram(argv);
  if (r.status != 0) {
    throw std::runtime_error("openssl failed: " + r.err);
  }
}

}  // namespace

// The files are made on the first call and shared from then on. dir is declared before pki because
// the initialiser writes into it. If an openssl run throws, pki stays uninitialised and the next
// call tries again.
const TestPki& testPki() {
  static TempDir dir;
  static const TestPki pki = [] {
    TestPki p{dir.file("ca.pem"), dir.file("server.pem"), dir.file("server.key")};
    const std::string openssl = "/usr/bin/openssl";
    // Both names are listed so that endpoint() and endpointByName() pass the host check with the
    // same certificate.
    dir.write("server.ext",
              "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n");
    // First the self-signed authority, then a key and signing request for the server, then the
    // server certificate signed by that authority; each step reads files the one before it wrote.
    run({openssl,
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         dir.file("ca.key"),
         "-out",
         p.caFile,
         "-days",
         "2",
         "-subj",
         "/CN=Korvane Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
    run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         p.keyFile, "-out", dir.file("server.csr"), "-subj", "/CN=localhost"});
    run({openssl, "x509", "-req", "-in", dir.file("server.csr"), "-CA", p.caFile, "-CAkey",
         dir.file("ca.key"), "-CAcreateserial", "-out", p.certFile, "-days", "2", "-extfile",
         dir.file("server.ext")});
    return p;
  }();
  return pki;
}

std::string ReceivedRequest::header(const std::string& name) const {
  // The first match is returned when a header occurs more than once.
  for (const auto& [key, value] : headers) {
    if (text::equalIgnoringCase(key, name)) {
      return value;
    }
  }
  return "";
}

// Tells a header that is absent from one sent with an empty value, which header() cannot.
bool ReceivedRequest::hasHeader(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (text::equalIgnoringCase(key, name)) {
      return true;
    }
  }
  return false;
}

namespace {

// The path is not part of a CannedResponse; TestServer::answer fills it in before sending.
nlohmann::json toJson(const CannedResponse& r) {
  return {{"path", ""},
          {"status", r.status},
          {"body", r.body},
          {"contentType", r.contentType},
          {"headers", r.headers}};
}

CannedResponse cannedFromJson(const nlohmann::json& j) {
  // at() throws when a field is missing, so a malformed message is not turned into a default
  // answer.
  return CannedResponse(j.at("status").get<int>(), j.at("body").get<std::string>(),
                        j.at("contentType").get<std::string>(),
                        j.at("headers").get<CannedResponse::Headers>());
}

nlohmann::json toJson(const ReceivedRequest& r) {
  return {{"method", r.method}, {"target", r.target}, {"headers", r.headers}, {"body", r.body}};
}

ReceivedRequest receivedFromJson(const nlohmann::json& j) {
  ReceivedRequest r;
  r.method = j.at("method").get<std::string>();
  r.target = j.at("target").get<std::string>();
  r.headers = j.at("headers").get<std::vector<std::pair<std::string, std::string>>>();
  r.body = j.at("body").get<std::string>();
  return r;
}

// The server process: the HTTPS service on one port, its control interface on another. Writes both
// ports to portFd once they listen, then serves until it is killed.
[[noreturn]] void serve(int portFd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::mutex mutex;
  std::map<std::string, CannedResponse> answers;
  std::vector<ReceivedRequest> received;

  // The files already exist at this point, because the constructor called testPki() before the
  // fork; the child reuses the authority that the test process trusts.
  httplib::SSLServer server(testPki().certFile.c_str(), testPki().keyFile.c_str());
  auto handle = [&](const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest got;
    got.method = req.method;
    got.target = req.target;
    for (const auto& [key, value] : req.headers) {
      // httplib adds these four entries to the headers itself; they were not sent by the client
      // and would falsify the record.
      if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" && key != "LOCAL_PORT") {
        got.headers.emplace_back(key, value);
      }
    }
    got.body = req.body;
    // Held to the end of the handler, since the control thread may be changing answers or reading
    // received at the same time.
    std::lock_guard lock(mutex);
    received.push_back(std::move(got));
    // The lookup uses req.path, without the query, while the record keeps req.target as it was
    // sent.
    const auto it = answers.find(req.path);
    const CannedResponse answer = it != answers.end() ? it->second : CannedResponse{404, "{}"};
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) {
      res.set_header(key, value);
    }
    res.set_content(answer.body, answer.contentType.c_str());
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);

  httplib::Server control;
  control.Post("/answer", [&](const httplib::Request& req, httplib::Response& res) {
    const auto j = nlohmann::json::parse(req.body);
    std::lock_guard lock(mutex);
    // Assignment replaces an earlier answer for the same path, so a test can change it between
    // requests.
    answers[j.at("path").get<std::string>()] = cannedFromJson(j);
    res.set_content("{}", "application/json");
  });
  control.Get("/received", [&](const httplib::Request&, httplib::Response& res) {
    nlohmann::json all = nlohmann::json::array();
    // The record is only read, not emptied, so each call returns the requests since the server
    // started.
    std::lock_guard lock(mutex);
    for (const auto& r : received) all.push_back(toJson(r));
    res.set_content(all.dump(), "application/json");
  });

  // Both sockets are bound before the ports are reported, so a client that connects early waits in
  // the backlog. The service port comes first and the control port second, as the parent expects
  // them.
  const int ports[2] = {server.bind_to_any_port("127.0.0.1"), control.bind_to_any_port("127.0.0.1")};
  if (::write(portFd, ports, sizeof ports) != sizeof ports) _exit(1);
  ::close(portFd);
  // Started in the child, after the fork; the service itself runs on the child's main thread.
  std::thread controlThread([&] { control.listen_after_bind(); });
  server.listen_after_bind();
  // _exit skips the destructors: that of the still joinable thread would call std::terminate, and
  // the statics copied from the parent, the certificate folder among them, belong to the test
  // process.
  _exit(0);
}

}  // namespace

TestServer::TestServer() {
  testPki();  // made before the fork, once per test run
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(fds[0]);
    serve(fds[1]);
  }
  ::close(fds[1]);
  int ports[2] = {0, 0};
  // Blocks until the child has written. The parent closed its own write end first, so a child that
  // dies early makes read return 0 instead of hanging the test.
  const bool gotPorts = ::read(fds[0], ports, sizeof ports) == sizeof ports;
  ::close(fds[0]);
  if (!gotPorts) throw std::runtime_error("the test server did not start");
  port_ = ports[0];
  controlPort_ = ports[1];
}

TestServer::~TestServer() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void TestServer::answer(const std::string& path, CannedResponse response) {
  // dump() throws on strings that are not valid UTF-8, so a canned body has to be text.
  auto j = toJson(response);
  j["path"] = path;
  httplib::Client control("127.0.0.1", controlPort_);
  // Answers of megabytes take the sanitised server a while on a busy machine.
  control.set_read_timeout(60, 0);
  control.set_write_timeout(60, 0);
  auto res = control.Post("/answer", j.dump(), "application/json");
  // A null result means that the exchange itself failed. The handler stores the answer before it
  // replies, so after a 200 the next request already gets it.
  if (!res || res->status != 200) throw std::runtime_error("the test server refused an answer");
}

std::string TestServer::endpoint() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::endpointByName() const {
  return "https://localhost:" + std::to_string(port_);
}

std::vector<ReceivedRequest> TestServer::received() const {
  httplib::Client control("127.0.0.1", controlPort_);
  auto res = control.Get("/received");
  if (!res || res->status != 200) throw std::runtime_error("the test server did not answer");
  std::vector<ReceivedRequest> all;
  // Keeps the order in which the requests were recorded.
  for (const auto& j : nlohmann::json::parse(res->body)) all.push_back(receivedFromJson(j));
  return all;
}

service::Exchange makeExchange(const std::string& endpoint) {
  // Sets the endpoint and the token; the other fields keep their defaults.
  service::Exchange exchange;
  exchange.serviceEndpoint = endpoint;
  exchange.accessToken = "bearer s3cr3t-t0ken";
  return exchange;
}

}  // namespace korvane::testing
