// korvane-sim as a program and its server over real sockets: the first line, HTTPS with the CA it
// writes, a restart with a state file, seeding, and the injected faults.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sim_server.h"
#include "support/child_process.h"

extern char** environ;

namespace korvane::sim {
namespace {

using nlohmann::json;

const char* const kSim = KORVANE_BINARY_DIR "/tools/korvane-sim/korvane-sim";
const httplib::Headers kAuth{{"Authorization", "bearer t"}};

// The program running in the background; stopped with SIGTERM at the end.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    args.insert(args.begin(), kSim);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, kSim, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~SimProcess() {
    if (pid_ > 0) stop();
    close(out_);
  }
  // The next line of standard output (waits up to 20 s).
  std::string line() {
    std::string text;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, 20'000) == 1 && read(out_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  int port(const std::string& firstLine) { return std::stoi(firstLine.substr(firstLine.rfind(':') + 1)); }
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(SimProcess, ServesHttpsWithTheCaItWrites) {
  korvane::testing::TempDir dir;
  SimProcess sim({"--cert-dir", dir.file("certs"), "--info-version", "9.9.9"});
  const std::string first = sim.line();
  ASSERT_EQ(first.rfind("listening on https://127.0.0.1:", 0), 0u) << first;
  EXPECT_EQ(sim.line(), "ca file: " + dir.file("certs") + "/ca.pem");
  httplib::SSLClient client("127.0.0.1", sim.port(first));
  client.set_ca_cert_path(dir.file("certs/ca.pem").c_str());
  client.enable_server_certificate_verification(true);
  auto res = client.Get("/v1/info/", kAuth);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body)["version"], "9.9.9");
  EXPECT_EQ(sim.stop(), 0);
}

TEST(SimProcess, RestartWithStateFileLosesNothing) {
  korvane::testing::TempDir dir;
  const std::string state = dir.file("state.json");
  std::string id;
  {
    SimProcess sim({"--http", "--state", state});
    httplib::Client client("127.0.0.1", sim.port(sim.line()));
    auto res = client.Post(
        "/v1/sp/update/", kAuth,
        R"({"phases":[{"desired_duration":300,"id":1},{"desired_duration":900,"id":2},{"desired_duration":300,"id":3}],"description":"d","label":"keep","group_A":"a","group_B":"b","algorithm":"rorb","autotransition":false})",
        "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201);
    id = json::parse(res->body)["_id"];
    EXPECT_EQ(sim.stop(), 0);
  }
  SimProcess sim({"--http", "--state", state});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  auto res = client.Get("/v1/sp/update/keep/", kAuth);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json d = json::parse(res->body);
  EXPECT_EQ(d["_id"], id);
  EXPECT_EQ(d["algorithm"], "rorb");
  EXPECT_EQ(d["description"], "d");
}

TEST(SimProcess, SeedsAHistoryOfEveryStatus) {
  SimProcess sim({"--http", "--seed", "300", "--seed-space", "big"});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  auto res = client.Get("/v1/big/update/", kAuth);
  ASSERT_TRUE(res);
  const json list = json::parse(res->body);
  EXPECT_EQ(list.size(), 300u);
  std::set<std::string> statuses;
  for (const auto& [id, s] : list.items()) statuses.insert(s["status"].get<std::string>());
  EXPECT_EQ(statuses, (std::set<std::string>{"ABORTED", "COMPLETED", "FAILED", "IN_PROGRESS", "PAUSED"}));
}

// The service in this process, on a free port, with one fault.
class FaultyServer {
 public:
  explicit FaultyServer(Fault fault)
      : clock_(std::chrono::system_clock::now()), store_(clock_, Environment{}) {
    ApiOptions options;
    options.fault = std::move(fault);
    api_ = std::make_unique<Api>(store_, options);
    server_ = std::make_unique<SimServer>(*api_, nullptr);
    port_ = server_->bind(0);
    thread_ = std::thread([this] { server_->run(); });
    server_->waitUntilReady();
  }
  ~FaultyServer() {
    server_->stop();
    thread_.join();
  }
  // Sends the request text as it is and returns the whole answer.
  std::string raw(const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return answer;
  }
  httplib::Result get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    return client.Get(path, kAuth);
  }

 private:
  ManualClock clock_;
  Store store_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<SimServer> server_;
  std::thread thread_;
  int port_ = 0;
};

Fault faultOf(const std::string& kind, const std::string& pattern = "GET .*/update/$") {
  auto f = parseFaultKind(kind);
  EXPECT_TRUE(f) << kind;
  f->pattern = pattern;
  return *f;
}

TEST(SimFaults, EachKindReachesTheClient) {
  signal(SIGPIPE, SIG_IGN);
  {
    FaultyServer s(faultOf("html404"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(res->body.find("<h1>Not Found</h1>"), std::string::npos);
    EXPECT_EQ(s.get("/v1/info/")->status, 200);  // outside the pattern
  }
  {
    FaultyServer s(faultOf("500-status-text-only"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, R"({"statusText":"Internal Server Error"})");
  }
  {
    FaultyServer s(faultOf("empty-body"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "");
  }
  {
    FaultyServer s(faultOf("malformed-body"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());
  }
  {
    FaultyServer s(faultOf("drop-connection"));
    auto res = s.get("/v1/sp/update/");
    EXPECT_FALSE(res);
    EXPECT_EQ(s.get("/v1/info/")->status, 200);
  }
  {
    FaultyServer s(faultOf("delay=50"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{}");
  }
}

TEST(SimServer, BodylessPutWithoutContentLengthIsServed) {
  FaultyServer s(faultOf("delay=0", "^$"));
  const std::string answer = s.raw(
      "PUT /v1/sp/update/web/action/pause/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: bearer t\r\n"
      "Connection: close\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 404 ", 0), 0u) << answer;
  EXPECT_NE(answer.find("No deployment with label or id 'web' in this space"), std::string::npos) << answer;
}

TEST(SimFaults, SkipAndCountPickTheRequests) {
  Fault f = faultOf("500-status-text-only");
  f.skip = 1;
  f.count = 2;
  FaultyServer s(f);
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(s.get("/v1/sp/update/")->status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 500, 500, 200, 200}));
}

TEST(SimFaults, AnAnswerOfAGivenStatusAndRawBody) {
  signal(SIGPIPE, SIG_IGN);
  const std::string html = "<p>\x1b]0;t\x07 \xC2\x9B</p>";
  const struct {
    std::string kind, body, type;
    int status;
  } cases[] = {
      {"answer=500:{\"message\":\"x\"}", R"({"message":"x"})", "application/json", 500},
      {"answer=503:" + html, html, "text/html; charset=utf-8", 503},
      {"answer=201:", "", "application/json", 201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FaultyServer s(faultOf(c.kind));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    if (!c.body.empty()) {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    }
  }
  for (const char* bad : {"answer=500", "answer=:x", "answer=99:x", "answer=600:x", "answer=5x0:x"}) {
    EXPECT_FALSE(parseFaultKind(bad)) << bad;
  }
}

}  // namespace
}  // namespace korvane::sim
