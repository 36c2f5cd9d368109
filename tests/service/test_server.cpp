/*
 * Runs an HTTPS server on the loopback address inside the test process, with a certificate that
 * the openssl program makes on first use. Requests are recorded and answered on the server's
 * threads while the test sets answers and reads the record from its own, so both sides take the
 * same mutex. Answers are found by path, so a test registers them before it sends the request.
 */
#include "service/test_server.h"

#include <httplib.h>

#include <cstdlib>
#include <stdexcept>

namespace korvane::testing {

namespace {

// Throws on failure, so that a failed step shows openssl's own error text instead of a missing
// file later.
void run(const std::vector<std::string>& argv) {
  const ChildResult r = runProgram(argv);
  if (r.status != 0) {
    throw std::runtime_error("openssl failed: " + r.err);
  }
}

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char can hold, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Made once per process: a self-signed CA, a signing request for the server's key, and the server
// certificate signed by that CA. The directory is declared before the result and so is destroyed
// after it.
const TestPki& testPki() {
  static TempDir dir;
  static const TestPki pki = [] {
    TestPki p{dir.file("ca.pem"), dir.file("server.pem"), dir.file("server.key")};
    const std::string openssl = "/usr/bin/openssl";
    // Clients compare the host they connect to with these names; both are needed, since endpoint()
    // uses the IP address and endpointByName() uses localhost.
    dir.write("server.ext",
              "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n");
    run({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", dir.file("ca.key"), "-out", p.caFile, "-days", "2", "-subj",
         "/CN=Korvane Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
    run({openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", p.keyFile, "-out", dir.file("server.csr"), "-subj", "/CN=localhost"});
    run({openssl, "x509", "-req", "-in", dir.file("server.csr"), "-CA", p.caFile, "-CAkey",
         dir.file("ca.key"), "-CAcreateserial", "-out", p.certFile, "-days", "2", "-extfile",
         dir.file("server.ext")});
    return p;
  }();
  return pki;
}

// Gives the first value whose name matches in any case. An absent header and an empty one both
// give an empty string; hasHeader tells them apart.
std::string ReceivedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalNoCase(key, name)) {
      return value;
    }
  }
  return "";
}

bool ReceivedRequest::hasHeader(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalNoCase(key, name)) {
      return true;
    }
  }
  return false;
}

TestServer::TestServer()
    : server_(std::make_unique<httplib::SSLServer>(testPki().certFile.c_str(),
                                                   testPki().keyFile.c_str())) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest got;
    got.method = req.method;
    got.target = req.target;
    for (const auto& [key, value] : req.headers) {
      // httplib adds these four entries itself; without the filter they would look like headers
      // the client had sent.
      if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" &&
          key != "LOCAL_PORT") {
        got.headers.emplace_back(key, value);
      }
    }
    got.body = req.body;
    std::lock_guard lock(mutex_);
    // Recorded before the answer goes out, so a client that has its response finds the request in
    // received().
    received_.push_back(std::move(got));
    // The path excludes the query, so one canned answer serves a path with any query; the recorded
    // target keeps it.
    const auto it = answers_.find(req.path);
    const CannedResponse answer = it != answers_.end() ? it->second : CannedResponse{404, "{}"};
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) {
      res.set_header(key, value);
    }
    res.set_content(answer.body, answer.contentType.c_str());
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Delete(".*", handle);
  // The socket listens from here on; connections wait until the loop accepts them.
  port_ = server_->bind_to_any_port("127.0.0.1");
  // Started last, when the handlers are in place and the port is known.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestServer::~TestServer() {
  // Must come before the join, because the thread's listen call returns only once the server is
  // stopped.
  server_->stop();
  thread_.join();
}

void TestServer::answer(const std::string& path, CannedResponse response) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(response);
}

std::string TestServer::endpoint() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string TestServer::endpointByName() const {
  return "https://localhost:" + std::to_string(port_);
}

std::vector<ReceivedRequest> TestServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::unique_ptr<MultiCmd> makeCmd(const std::string& endpoint, std::string* out) {
  auto cmd = std::make_unique<MultiCmd>(+[] { return DispatchTable{}; });
  // The command writes through this pointer, so the string must outlive it.
  cmd->ui = std::make_shared<ui::UI>([out](std::string_view text) { out->append(text); });
  cmd->serviceEndpoint = endpoint;
  cmd->accessToken = "bearer s3cr3t-t0ken";
  return cmd;
}

}  // namespace korvane::testing
