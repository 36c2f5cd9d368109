// korvane-sim as a program and its server over real sockets: the first lines, HTTPS with the CA it
// writes, a restart with a state file, seeding, the injected faults and the controls that set them,
// the login for cf, the Host check, files never written through links, and the background mode.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sim/sim_process.h"
#include "sim_server.h"
#include "support/child_process.h"

namespace korvane::sim {
namespace {

using nlohmann::json;

TEST(SimProcess, ServesHttpsWithTheCaItWrites) {
  korvane::testing::TempDir dir;
  // The certificate folder is named here so that the test knows where to find the CA.
  SimProcess sim({"--cert-dir", dir.file("certs"), "--info-version", "9.9.9"});
  // The service prints its address, the CA file and the page's address in this order. Each call of
  // line takes the next one, so the calls cannot be swapped.
  const std::string first = sim.line();
  // rfind with position 0 tests whether the text starts with the prefix. The port differs from run
  // to run, so the whole line cannot be compared.
  ASSERT_EQ(first.rfind("listening on https://127.0.0.1:", 0), 0u) << first;
  EXPECT_EQ(sim.line(), "ca file: " + dir.file("certs") + "/ca.pem");
  const std::string page = sim.line();
  ASSERT_EQ(page.rfind("web page: http://127.0.0.1:", 0), 0u) << page;
  httplib::SSLClient client("127.0.0.1", sim.port(first));
  client.set_ca_cert_path(dir.file("certs/ca.pem").c_str());
  // With verification on and this CA set, the request fails unless the server's certificate is
  // signed by the CA and names 127.0.0.1.
  client.enable_server_certificate_verification(true);
  auto res = client.Get("/v1/info/", kAuth);
  // A request without an answer gives an empty result; stopping here keeps the checks below from
  // dereferencing it.
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body)["version"], "9.9.9");
  EXPECT_EQ(client.Get("/ui/")->status, 200);  // the page over HTTPS too

  // Beside HTTPS, the page (and only it) over plain HTTP, which a browser opens without the CA.
  const int pagePort = sim.port(page.substr(0, page.rfind("/ui/")));
  EXPECT_NE(pagePort, sim.port(first));
  httplib::Client plain("127.0.0.1", pagePort);
  EXPECT_EQ(plain.Get("/ui/")->status, 200);
  EXPECT_EQ(plain.Get("/ui/state.json")->status, 200);
  EXPECT_EQ(plain.Get("/")->status, 302);
  // The request carries the token, so a 404 shows that the plain port does not have these paths at
  // all, rather than that it refuses the caller.
  for (const char* path : {"/v1/info/", "/control/", "/control/clock"}) {
    const auto r = plain.Get(path, kAuth);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
  EXPECT_EQ(plain.Post("/control/clock", kAuth, R"({"action":"hold"})", "application/json")->status, 404);
  // The plain port checks the Host header as well: a foreign name is refused even with the right
  // port number.
  EXPECT_EQ(plain.Get("/ui/", {{"Host", "rebound.example:" + std::to_string(pagePort)}})->status, 403);
  // stop gives the exit status of the program; 0 means that it ended in an orderly way when told
  // to.
  EXPECT_EQ(sim.stop(), 0);
}

// Three kinds of start meet the same taken port and must end with the same message and status 1,
// and the service that holds the port must not notice.
TEST(SimProcess, RefusesAPortAnotherServiceHolds) {
  SimProcess first({"--http"});
  const std::string port = std::to_string(first.port(first.line()));
  // Plain, over TLS, and the page's own port beside TLS. A start over TLS makes its certificates in a
  // folder of its own under TMPDIR first: a start that fails takes it away again, private key and all.
  korvane::testing::TempDir tmp;
  for (const auto& options : std::vector<std::vector<std::string>>{
           {"--http", "--port", port}, {"--no-compression", "--port", port}, {"--page-port", port}}) {
    // In the background a start that succeeded against expectation returns too, instead of
    // blocking the test; the pid it printed is then used to stop it.
    std::vector<std::string> args{kSim, "--background"};
    args.insert(args.end(), kTokenOptions.begin(), kTokenOptions.end());
    args.insert(args.end(), options.begin(), options.end());
    // TMPDIR points at an empty folder of the test's own, so anything a failed start leaves behind
    // is found below.
    const auto r = korvane::testing::runProgram(args, {kTokenVariable, "TMPDIR=" + tmp.path()});
    EXPECT_EQ(r.status, 1) << options[0];
    if (const auto pid = r.out.find("pid: "); pid != std::string::npos)
      kill(std::stoi(r.out.substr(pid + 5)), SIGTERM);
    EXPECT_EQ(r.err, "korvane-sim: cannot listen on 127.0.0.1:" + port + ": the port is in use\n")
        << options[0];
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << options[0];
  }
  httplib::Client client("127.0.0.1", std::stoi(port));
  EXPECT_EQ(client.Get("/v1/info/", kAuth)->status, 200);  // the first one still serves
}

// A stop may come at any moment after start, also before the listeners' loops run, where a lost stop
// would leave the service running for good. Each start here is stopped as soon as it names its address
// and must end within a few seconds; over TLS the page has a listener of its own. Bounded in count and
// in time.
TEST(SimProcess, StopsWhenToldAtOnceAfterStart) {
  // Two limits, 120 starts or 60 seconds, whichever comes first, so that a slow machine does not
  // stretch the test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 120 && std::chrono::steady_clock::now() < until; ++i) {
    // Odd rounds speak plain HTTP, even ones TLS; --no-compression leaves TLS on and fills the
    // place of the option.
    SimProcess sim({i % 2 ? "--http" : "--no-compression"});
    ASSERT_EQ(sim.line().rfind("listening on ", 0), 0u) << "start " << i;
    ASSERT_EQ(sim.stop(5), 0) << "start " << i;
  }
}

// Two polls are 20 s of real time. At speed 60 that is 1200 s of service time, the 20m0s of the
// note; at speed 1 nothing is printed.
TEST(SimProcess, NotesAClockTooFastForThePluginsChecks) {
  for (const auto& [speed, note] :
       {std::pair{"60",
                  "korvane-sim: note: at speed 60, a phase shorter than 20m0s of service time passes in less "
                  "than two polls (20 s) of cf korvane-check-phase, which can miss it\n"},
        std::pair{"1", ""}}) {
    const auto r = runSim({"--http", "--background", "--speed", speed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, note) << speed;
    // The service outlives runSim in the background, so each round stops its own through the pid
    // it printed.
    if (const auto pid = r.out.find("pid: "); pid != std::string::npos)
      kill(std::stoi(r.out.substr(pid + 5)), SIGTERM);
  }
}

TEST(SimToken, IsNeverTakenFromTheCommandLine) {
  auto r = korvane::testing::runProgram({kSim, "--http", "--token", "t"});
  // Status 2 stands for a command line that is not accepted, 1 for a start that was understood but
  // could not be carried out, as with the empty variable below.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err.substr(0, r.err.find('\n')),
      "korvane-sim: --token is not taken: every user of this machine sees a command line (ps); give the "
      "token with --token-file FILE or --token-env NAME");
  // The variable is one that nobody sets. Naming it is allowed, but a start without a token must
  // fail rather than serve without one.
  r = korvane::testing::runProgram({kSim, "--http", "--token-env", "KORVANE_SIM_NO_SUCH_VARIABLE"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvane-sim: the environment variable KORVANE_SIM_NO_SUCH_VARIABLE holds no token\n");

  korvane::testing::TempDir dir;
  // The token is the first line of the file, and it may carry the word bearer in front; the second
  // line must have no effect.
  dir.write("token", "bearer from-a-file\nignored\n");
  SimProcess sim({"--http", "--token-file", dir.file("token")});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  EXPECT_EQ(client.Get("/v1/info/", {{"Authorization", "bearer from-a-file"}})->status, 200);
  // With a token from a file, the usual one of these tests is no longer accepted.
  EXPECT_EQ(client.Get("/v1/info/", kAuth)->status, 401);
}

TEST(SimState, AStateFileServesOneServiceAtATime) {
  korvane::testing::TempDir dir;
  const std::string state = dir.file("state.json");
  {
    SimProcess first({"--http", "--state", state});
    // Waiting for the first line makes sure that the first service is up and holds the state file
    // before the second one tries it.
    first.line();
    const auto r = runSim({"--http", "--background", "--state", state});
    EXPECT_EQ(r.status, 1);
    // The message names the process that holds the file, so it is compared with the pid of the
    // first service.
    EXPECT_EQ(r.err, "korvane-sim: state file " + state + " is in use by another korvane-sim (process " +
                         std::to_string(first.pid()) + "); stop it or name another file\n");
    EXPECT_EQ(first.stop(), 0);
  }
  // The lock is a file beside the state file. An orderly stop removes it, which is what lets the
  // next start go ahead.
  EXPECT_FALSE(std::filesystem::exists(state + ".lock"));
  SimProcess again({"--http", "--state", state});  // free once the first has stopped
  EXPECT_EQ(again.line().rfind("listening on http://127.0.0.1:", 0), 0u);
}

// The first service lives in a block of its own, because the state file serves one process at a
// time and the second start needs it free.
TEST(SimProcess, RestartWithStateFileLosesNothing) {
  korvane::testing::TempDir dir;
  const std::string state = dir.file("state.json");
  std::string id;
  {
    SimProcess sim({"--http", "--state", state});
    httplib::Client client("127.0.0.1", sim.port(sim.line()));
    // The request sets rorb, manual transition and a description, so a restart that filled in
    // defaults instead of reading the file would show.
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
  // The id is made by the service, and clients may address a deployment by it, so it must be the
  // same after the restart and not made anew.
  EXPECT_EQ(d["_id"], id);
  EXPECT_EQ(d["algorithm"], "rorb");
  EXPECT_EQ(d["description"], "d");
}

// The list is an object keyed by deployment id, so 300 entries also mean 300 different ids.
TEST(SimProcess, SeedsAHistoryOfEveryStatus) {
  SimProcess sim({"--http", "--seed", "300", "--seed-space", "big"});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  auto res = client.Get("/v1/big/update/", kAuth);
  ASSERT_TRUE(res);
  const json list = json::parse(res->body);
  EXPECT_EQ(list.size(), 300u);
  std::set<std::string> statuses;
  for (const auto& [id, s] : list.items()) statuses.insert(s["status"].get<std::string>());
  // Comparing sets ignores order and number: each of these statuses occurs at least once, and no
  // other does. A rollback in progress, ABORTING, is not part of a seeded history.
  EXPECT_EQ(statuses, (std::set<std::string>{"ABORTED", "COMPLETED", "FAILED", "IN_PROGRESS", "PAUSED"}));
}

// The service in this process, on a free port, with one fault.
class FaultyServer {
 public:
  // The clock starts at the present time and then stands still unless it is moved, so no
  // deployment changes by itself during a test.
  explicit FaultyServer(Fault fault)
      : clock_(std::chrono::system_clock::now()), store_(clock_, Environment{}) {
    ApiOptions options;
    options.fault = std::move(fault);
    api_ = std::make_unique<Api>(store_, options);
    // Without the second argument's object the server speaks plain HTTP, which raw and get below
    // depend on.
    server_ = std::make_unique<SimServer>(*api_, nullptr);
    // Port 0 lets the system choose a free port, and bind returns the one chosen. Binding before
    // the thread starts means the port is known when the constructor ends.
    port_ = server_->bind(0);
    // run blocks until the server is stopped, so it needs a thread of its own.
    thread_ = std::thread([this] { server_->run(); });
    // Without this wait, a test's first request or the destructor's stop could come before the
    // server's loop runs.
    server_->waitUntilReady();
  }
  ~FaultyServer() {
    // The order matters: join waits for run to return, and stop is what makes it return. A thread
    // destroyed while still joinable would end the whole test program.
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
    // The request goes out in a single write; the check on the count shows if the system took less
    // than the whole text.
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buf[4096];
    // Reading goes on until the other side closes, so a request sent through raw has to ask for
    // Connection: close; on a kept connection the loop would wait for more.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return answer;
  }
  // A new client for each call means a new connection, so one that a fault has dropped does not
  // affect the next request. The result is empty when no answer came.
  httplib::Result get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    return client.Get(path, kAuth);
  }

 private:
  // The order of the members counts: the store is built from the clock, the API from the store and
  // the server from the API, and they are destroyed in reverse.
  ManualClock clock_;
  Store store_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<SimServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// The pattern is matched against the method and the path, as in GET /v1/sp/update/. The default
// takes the list of deployments and leaves /v1/info/ alone, which serves as the check that the
// rest still works.
Fault faultOf(const std::string& kind, const std::string& pattern = "GET .*/update/$") {
  auto f = parseFaultKind(kind);
  EXPECT_TRUE(f) << kind;
  f->pattern = pattern;
  return *f;
}

TEST(SimFaults, EachKindReachesTheClient) {
  // The server runs inside the test program. Writing to a connection the other side has closed
  // raises SIGPIPE, which by default would end the program and all tests with it.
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
    // The body has a statusText but no message, unlike the answers of a status=CODE fault, which
    // carry both.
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
    // With exceptions turned off, parse returns a discarded value for text that is not JSON, so
    // the test can ask for it instead of catching.
    EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());
  }
  {
    FaultyServer s(faultOf("drop-connection"));
    auto res = s.get("/v1/sp/update/");
    // No status and no body arrive, so the result itself is empty. The next line shows that the
    // service outlived the connection it dropped.
    EXPECT_FALSE(res);
    EXPECT_EQ(s.get("/v1/info/")->status, 200);
  }
  {
    FaultyServer s(faultOf("delay=50"));
    auto res = s.get("/v1/sp/update/");
    ASSERT_TRUE(res);
    // A delay changes when the answer comes, not what it says: the space has no deployments, so
    // the list is an empty object.
    EXPECT_EQ(res->body, "{}");
  }
}

TEST(SimServer, BodylessPutWithoutContentLengthIsServed) {
  // The pattern fits only an empty text, so the fault touches no request and the server behaves as
  // usual.
  FaultyServer s(faultOf("delay=0", "^$"));
  // Sent as raw text because an HTTP client may add a length of its own; this request has neither
  // Content-Length nor a body.
  const std::string answer = s.raw(
      "PUT /v1/sp/update/web/action/pause/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: bearer t\r\n"
      "Connection: close\r\n\r\n");
  // The 404 with the service's own message shows that the request reached the handler for the
  // pause, instead of being refused or left waiting for a body.
  EXPECT_EQ(answer.rfind("HTTP/1.1 404 ", 0), 0u) << answer;
  EXPECT_NE(answer.find("No deployment with label or id 'web' in this space"), std::string::npos) << answer;
}

// The first request is skipped, the second and third get the fault, and then the count is used up:
// 200, 500, 500, 200, 200.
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
  // The body contains raw terminal control bytes, which must reach the client unchanged, so that
  // clients can be tested on how they print them.
  const std::string html = "<p>\x1b]0;t\x07 \xC2\x9B</p>";
  // Each case splits at the first colon into status and body, and the content type follows from
  // the body: a JSON object gives application/json, markup gives text/html. Nothing after the
  // colon is a valid, empty body.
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
  // In order: no colon, no status, a status just below the range, one just above it, and one with
  // a letter among the digits.
  for (const char* bad : {"answer=500", "answer=:x", "answer=99:x", "answer=600:x", "answer=5x0:x"}) {
    EXPECT_FALSE(parseFaultKind(bad)) << bad;
  }
}

// The variables an environment file sets, as a shell that sources it sees them.
std::map<std::string, std::string> sourced(const std::string& file) {
  // The file is passed as the argument after the script, which the shell calls $0, so a path with
  // spaces needs no quoting inside the script. printf writes one line for each variable; an unset
  // one gives an empty line, which keeps the lines in step.
  const auto r =
      korvane::testing::runProgram({"/bin/sh", "-c",
                                    ". \"$0\" && printf '%s\\n' \"$CF_HOME\" \"$CF_KORVANE_ENDPOINT\" "
                                    "\"$SSL_CERT_FILE\" \"$KORVANE_SIM_TOKEN\" "
                                    "\"$KORVANE_SIM_PID\"",
                                    file});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> vars;
  std::istringstream lines(r.out);
  // The names must stand in the order of the printf above, since the lines carry no names of their
  // own.
  for (const char* name :
       {"CF_HOME", "CF_KORVANE_ENDPOINT", "SSL_CERT_FILE", "KORVANE_SIM_TOKEN", "KORVANE_SIM_PID"})
    std::getline(lines, vars[name]);
  return vars;
}

// Decodes the URL form of base64 that tokens use. For example TW gives the values 19 and 22,
// together 1238 in 12 bits; the upper 8 are 77, the letter M, and 4 bits stay for the next
// character.
std::string base64urlDecode(std::string text) {
  // The URL form has - and _ where the plain alphabet has + and /; after this exchange one table
  // serves.
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (text.size() % 4) text += '=';
  std::string out;
  int bits = 0;
  unsigned value = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = c == '=' ? nullptr : std::strchr(digits, c);
    // Decoding ends at the padding or at the first character outside the alphabet; what was
    // decoded so far is returned.
    if (!p) break;
    // At most 12 bits are waiting at a time, so 16 are enough, and the mask drops those already
    // written out.
    value = ((value << 6) | static_cast<unsigned>(p - digits)) & 0xffffu;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// lstat looks at the path itself and not at what a link points to. The mask removes the file type
// and keeps the permission bits, with the set-id and sticky bits, so an unexpected one of those
// would fail the comparison too.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(SimLogin, CfFindsEverythingItNeedsWithoutAFoundation) {
  korvane::testing::TempDir dir;
  const std::string home = dir.file("rehearsal"), env = dir.file("rehearsal.env");
  SimProcess sim(
      {"--login", home, "--env-file", env, "--user", "ada", "--org", "acme", "--space-name", "staging"});
  const std::string first = sim.line();
  const std::string url = first.substr(std::string("listening on ").size());
  const std::string ca = sim.line().substr(std::string("ca file: ").size());
  // Read through a real shell, because that is how a user takes the file in; this covers its
  // quoting as well.
  const auto vars = sourced(env);
  EXPECT_EQ(vars.at("CF_HOME"), home);
  EXPECT_EQ(vars.at("CF_KORVANE_ENDPOINT"), url);
  EXPECT_EQ(vars.at("SSL_CERT_FILE"), ca);
  EXPECT_FALSE(vars.at("KORVANE_SIM_PID").empty());
  // The environment file and the cf configuration both hold the token, so they are open to their
  // owner alone, as are the folders around them.
  EXPECT_EQ(modeOf(env), 0600u);
  EXPECT_EQ(modeOf(home), 0700u);
  EXPECT_EQ(modeOf(home + "/.cf"), 0700u);
  EXPECT_EQ(modeOf(home + "/.cf/config.json"), 0600u);

  const json config = json::parse(korvane::testing::readFile(home + "/.cf/config.json"));
  // From here on the file is read as the cf command line would read it: the endpoint as its
  // target, and the names given as options.
  EXPECT_EQ(config["ConfigVersion"], 4);
  EXPECT_EQ(config["Target"], url);
  EXPECT_EQ(config["OrganizationFields"]["Name"], "acme");
  EXPECT_EQ(config["SpaceFields"]["Name"], "staging");
  const std::string spaceGuid = config["SpaceFields"]["GUID"];
  // A GUID in its usual text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(spaceGuid.size(), 36u);
  const std::string bearer = config["AccessToken"];
  ASSERT_EQ(bearer.rfind("bearer ", 0), 0u);
  // Seven characters are the word bearer and the space after it, which the line above has made
  // sure of.
  const std::string token = bearer.substr(7);
  EXPECT_EQ(token, vars.at("KORVANE_SIM_TOKEN"));
  // A token of this form has three parts separated by dots; the claims are the middle one, between
  // the first dot and the last.
  const json claims =
      json::parse(base64urlDecode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1)));
  EXPECT_EQ(claims["user_name"], "ada");
  // The expiry is more than five years away, so cf does not find the login expired in the middle
  // of a rehearsal.
  EXPECT_GT(claims["exp"].get<long long>(), std::time(nullptr) + 5LL * 365 * 24 * 3600);

  // The token of the login drives the service; no other does. The records match the login's org and space.
  httplib::SSLClient client("127.0.0.1", sim.port(first));
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  EXPECT_EQ(client.Get("/v1/info/", {{"Authorization", "bearer something-else"}})->status, 401);
  EXPECT_EQ(client.Get("/v1/info/", {{"Authorization", "bearer t"}})->status, 401);
  // The space in the path is the GUID from the cf configuration, as a plug-in would send it. The
  // answer must give back the names of the login, which shows that both come from the same source.
  auto created = client.Post("/v1/" + spaceGuid + "/update/", {{"Authorization", bearer}},
                             R"({"phases":[{"id":1,"desired_duration":60},{"id":2,"desired_duration":60},)"
                             R"({"id":3,"desired_duration":60}],"label":"l","group_A":"a","group_B":"b"})",
                             "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  const json d = json::parse(created->body);
  EXPECT_EQ(d["org"], "acme");
  EXPECT_EQ(d["org_id"], config["OrganizationFields"]["GUID"]);
  EXPECT_EQ(d["space"], "staging");

  // Another start makes another token.
  SimProcess again({"--http", "--env-file", dir.file("again.env")});
  again.line();
  // Tokens are made for each start: one read from an earlier environment file does not open a
  // later service.
  EXPECT_NE(sourced(dir.file("again.env")).at("KORVANE_SIM_TOKEN"), token);
}

TEST(SimControlClient, DrivesTheServiceWithoutATokenOnAnyCommandLine) {
  korvane::testing::TempDir dir;
  const std::string env = dir.file("env");
  SimProcess sim({"--env-file", env, "--speed", "60"});  // over HTTPS, with a random token
  sim.line();
  // Puts the program and the word control in front of the arguments. The second parameter adds
  // environment variables, which stands for a shell that has sourced the file.
  auto control = [&](std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    args.insert(args.begin(), {kSim, "control"});
    return korvane::testing::runProgram(args, environment);
  };
  auto r = control({"--env-file", env, "clock", "hold"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["held"], true);
  // The phase name is valid but a deployment cannot fail there. The service decides that, so its
  // message and status are passed on and the exit status is 1.
  r = control({"--env-file", env, "fail", "web", "final"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "korvane-sim control: A deployment cannot fail in phase Final: it fails in Initial, Rampup, Test or "
      "Rampdown (0 to 3); entering Final completes it (status 400)\n");
  // A phase by its number, as typed; what is wrong is named with what may be given.
  r = control({"--env-file", env, "fail", "web", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No deployment called web exists: the failure is armed for one that may come later.
  EXPECT_EQ(json::parse(r.out)["armed"], true);
  // The exit status tells who refused: 1 with the service's status in the message when the service
  // did, 2 when the client itself rejected the argument, as with the negative number of seconds.
  for (const auto& [args, status, err] : std::vector<std::tuple<std::vector<std::string>, int, std::string>>{
           {{"fail", "web", "ramp-up"},
            1,
            "\"phase\" must be initial, rampup, test or rampdown (or 0 to 3), not ramp-up (status 400)"},
           {{"fail", "web", "5"},
            1,
            "\"phase\" must be initial, rampup, test or rampdown (or 0 to 3), not 5 (status 400)"},
           {{"fault", "status=600"}, 1, "status=CODE takes a status from 400 to 599, not 600 (status 400)"},
           {{"clock", "advance", "-5"}, 2, "advance takes a number of seconds from 0, not -5"}}) {
    std::vector<std::string> line{"--env-file", env};
    line.insert(line.end(), args.begin(), args.end());
    r = control(line);
    EXPECT_EQ(r.status, status) << args[0];
    // A usage text may follow the message, so only the first line is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "korvane-sim control: " + err);
  }
  r = control({"--env-file", env, "cancel-fail", "--all"});
  ASSERT_EQ(r.status, 0) << r.err;

  // A shell that sourced the environment file needs no option.
  const auto vars = sourced(env);
  // The order counts: the endpoint, the CA file and the token are picked out by index below, to
  // replace one and keep the others.
  const std::vector<std::string> sourcedEnv{"CF_KORVANE_ENDPOINT=" + vars.at("CF_KORVANE_ENDPOINT"),
                                            "SSL_CERT_FILE=" + vars.at("SSL_CERT_FILE"),
                                            "KORVANE_SIM_TOKEN=" + vars.at("KORVANE_SIM_TOKEN")};
  r = control({"fault", "status=503", "--path", "^PUT ", "--count", "2"}, sourcedEnv);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["faults"][0]["count"], 2);
  r = control({"show"}, sourcedEnv);
  ASSERT_EQ(r.status, 0) << r.err;
  const json shown = json::parse(r.out);
  EXPECT_EQ(shown["clock"]["held"], true);
  EXPECT_EQ(shown["faults"][0]["path"], "^PUT ");
  r = control({"cancel-fault", "--all"}, sourcedEnv);
  // Cancelling answers with the faults that are left, here none.
  EXPECT_EQ(json::parse(r.out)["faults"], json::array());

  // A wrong token is the service's to refuse; a service elsewhere is never sent the token.
  r = control({"show"}, {sourcedEnv[0], sourcedEnv[1], "KORVANE_SIM_TOKEN=guess"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvane-sim control: Access token is not valid (status 401)\n");
  // The endpoint is judged before any request is made, so this needs no network, and the message
  // comes from the client and has no status in it.
  r = control({"show"}, {"CF_KORVANE_ENDPOINT=https://korvane.example.com", sourcedEnv[1], sourcedEnv[2]});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "korvane-sim control: CF_KORVANE_ENDPOINT https://korvane.example.com is not a korvane-sim on "
            "this machine\n");
  // An unknown clock action, an unknown command, a missing phase, an option that does not belong
  // to the command, and a cancel that does not say what to cancel. Each is rejected with the usage
  // and status 2.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"clock", "stop"},
                                              {"jump"},
                                              {"fail", "web"},
                                              {"show", "--message", "x"},
                                              {"cancel-fail"}}) {
    r = control(bad, sourcedEnv);
    EXPECT_EQ(r.status, 2) << bad[0];
    EXPECT_NE(r.err.find("usage: korvane-sim control"), std::string::npos) << r.err;
  }
}

TEST(SimSafety, RequestsForAnotherHostAreRefused) {
  SimProcess sim({"--http"});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  // A foreign name, the right address without its port, and a local name with the wrong port. The
  // header has to match the port as well as the host.
  for (const char* host : {"rebound.example.com", "127.0.0.1", "localhost:1"}) {
    auto res = client.Get("/ui/state.json", {{"Host", host}, {"Authorization", "bearer t"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << host;
    // The token is right in these requests, so the 403 is due to the Host header; a token problem
    // would give 401.
    EXPECT_EQ(client.Get("/v1/info/", {{"Host", host}, {"Authorization", "bearer t"}})->status, 403) << host;
  }
  EXPECT_EQ(client.Get("/ui/state.json")->status, 200);  // the client names 127.0.0.1:PORT
}

TEST(SimSafety, NoFileIsWrittenThroughASymbolicLink) {
  korvane::testing::TempDir dir;
  // The links to an existing file point at this one. Its content is compared at the end, so a
  // write through any of them would show.
  dir.write("precious", "keep me");
  const std::string precious = dir.file("precious");
  mkdir(dir.file("real").c_str(), 0700);
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("linked-certs").c_str()), 0);
  // Files the user names are refused when they are links, to a file or to none, with a line that says
  // so.
  for (const char* name : {"journal", "linked-env", "linked-state"})
    ASSERT_EQ(symlink(precious.c_str(), dir.file(name).c_str()), 0) << name;
  // A link to nothing is a case of its own: opening it for writing would create the target, and a
  // check for whether the path exists would not see the link.
  for (const char* name : {"dangling-journal", "dangling-env", "dangling-state"})
    ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file(name).c_str()), 0) << name;
  auto refusal = [&](const std::string& what, const std::string& name) {
    return "korvane-sim: " + what + " " + dir.file(name) +
           " is a symbolic link: name the file itself (korvane-sim neither writes through a link nor "
           "replaces one)\n";
  };
  // The expected message is empty where the exact wording is not compared; there it is enough that
  // the error mentions a symbolic link.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"--journal", dir.file("dangling-journal")}, refusal("--journal", "dangling-journal")},
      {{"--env-file", dir.file("dangling-env")}, refusal("--env-file", "dangling-env")},
      {{"--state", dir.file("dangling-state")}, refusal("state file", "dangling-state")},
      {{"--journal", dir.file("journal")},
       "korvane-sim: --journal " + dir.file("journal") +
           " is a symbolic link: name the file itself (korvane-sim neither writes through a link nor "
           "replaces one)\n"},
      {{"--env-file", dir.file("linked-env")},
       "korvane-sim: --env-file " + dir.file("linked-env") +
           " is a symbolic link: name the file itself (korvane-sim neither writes through a link nor "
           "replaces one)\n"},
      {{"--state", dir.file("linked-state")},
       "korvane-sim: state file " + dir.file("linked-state") +
           " is a symbolic link: name the file itself (korvane-sim neither writes through a link nor "
           "replaces one)\n"},
      {{"--https", "--cert-dir", dir.file("linked-certs")}, ""},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = c.args;
    // The word --https is a mark in this table and not an option that is passed on: it is taken
    // out, and the start then uses TLS, which it needs to have a use for the certificate folder.
    // The other cases run over plain HTTP.
    if (args[0] == "--https")
      args.erase(args.begin());
    else
      args.insert(args.begin(), "--http");
    args.push_back("--background");  // a service that took the link returns, to be stopped, and fails
    const auto r = runSim(args);
    if (const auto pid = r.out.find("pid: "); pid != std::string::npos)
      kill(std::stoi(r.out.substr(pid + 5)), SIGTERM);
    EXPECT_EQ(r.status, 1) << c.args.back();
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    }
  }
  // A refused start leaves nothing behind: no lock beside the link, and no file where the dangling
  // links point.
  for (const char* name : {"linked-state.lock", "dangling-state.lock", "nowhere"})
    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;

  // Links planted where the service's own files go are replaced, never followed.
  mkdir(dir.file("certs").c_str(), 0700);
  mkdir(dir.file("home").c_str(), 0700);
  mkdir(dir.file("home/.cf").c_str(), 0700);
  // The names are ones the service writes by itself: the private key, the temporary file of the
  // state and the cf configuration.
  for (const char* name : {"certs/key.pem", "state.json.tmp", "home/.cf/config.json"})
    ASSERT_EQ(symlink(precious.c_str(), dir.file(name).c_str()), 0) << name;
  {
    SimProcess sim({"--cert-dir", dir.file("certs"), "--state", dir.file("state.json"), "--login",
                    dir.file("home"), "--env-file", dir.file("env"), "--journal", dir.file("new-journal")});
    const std::string first = sim.line();
    httplib::SSLClient client("127.0.0.1", sim.port(first));
    client.set_ca_cert_path(dir.file("certs/ca.pem").c_str());
    // This start makes its own token, so the test takes it from the environment file the service
    // has just written.
    const std::string token = sourced(dir.file("env")).at("KORVANE_SIM_TOKEN");
    // Creating a deployment changes the state, so the state file has to be written while the
    // planted link lies in the place of its temporary file.
    auto res = client.Post("/v1/sp/update/", {{"Authorization", "bearer " + token}},
                           R"({"phases":[{"id":1,"desired_duration":60},{"id":2,"desired_duration":60},)"
                           R"({"id":3,"desired_duration":60}],"label":"l","group_A":"a","group_B":"b"})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    // The service is stopped before the files are examined, so they are in their final form.
    EXPECT_EQ(sim.stop(), 0);
  }
  EXPECT_EQ(korvane::testing::readFile(precious), "keep me");
  for (const char* name : {"certs/key.pem", "state.json", "home/.cf/config.json", "env", "new-journal"}) {
    // lstat again, so that a link left in place is seen as a link and not as the regular file
    // behind it.
    struct stat st {};
    ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    // Each of these files can hold a key, a token or a record of the service's use, so each is for
    // its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST(SimControls, FaultsAreSetAndClearedWhileRunning) {
  korvane::testing::TempDir dir;
  SimProcess sim({"--http", "--journal", dir.file("journal")});
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  auto setFault = [&](const std::string& body) {
    return client.Put("/control/fault", kAuth, body, "application/json");
  };
  ASSERT_EQ(
      setFault(
          R"({"fault":"status=503","message":"down for maintenance","path":"^GET .*/update/$","count":1})")
          ->status,
      200);
  auto res = client.Get("/v1/sp/update/", kAuth);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  const json body = json::parse(res->body);
  EXPECT_EQ(body["message"], "down for maintenance");
  // The message is the text given with the fault; the statusText is the standard phrase for 503.
  EXPECT_EQ(body["statusText"], "Service Unavailable");
  EXPECT_EQ(client.Get("/v1/sp/update/", kAuth)->status, 200);    // count 1: once only
  ASSERT_EQ(setFault(R"({"fault":"status=401"})")->status, 200);  // a token expiring mid-run
  EXPECT_EQ(client.Get("/v1/info/", kAuth)->status, 401);
  // If the controls were faulted too, a fault on every path could not be taken away again; the
  // DELETE on the next line depends on this.
  EXPECT_EQ(client.Get("/control/clock", kAuth)->status, 200);  // the controls are never faulted
  EXPECT_EQ(client.Delete("/control/fault", kAuth)->status, 200);
  EXPECT_EQ(client.Get("/v1/info/", kAuth)->status, 200);
  // Injected statuses run from 400 to 599, so 200 is refused, and so is a path that is not a valid
  // regular expression, as the single bracket below.
  EXPECT_EQ(setFault(R"({"fault":"status=200"})")->status, 400);
  EXPECT_EQ(setFault(R"({"fault":"delay=1","path":"("})")->status, 400);
  EXPECT_EQ(client
                .Put("/control/fault", {{"Authorization", "bearer guess"}}, R"({"fault":"html404"})",
                     "application/json")
                ->status,
            401);

  // The service is still running, so this relies on each line having reached the file by the time
  // its request was answered.
  std::ifstream journal(dir.file("journal"));
  std::string line;
  int lines = 0;
  while (std::getline(journal, line)) {
    ++lines;
    const json entry = json::parse(line);
    const std::string time = entry["time"];
    // The date takes 10 characters, the T one, the time with milliseconds 12 and the Z one: 24.
    EXPECT_EQ(time.size(), 24u) << line;  // 2026-12-16T01:02:03.456Z
    EXPECT_EQ(time.back(), 'Z') << line;
  }
  // One line for each request above, 11 in all: the answered, the faulted and the refused ones,
  // and those to the controls. A request added to this test changes the number.
  EXPECT_EQ(lines, 11);
}

TEST(SimControls, ADelayedServiceHoldsUpNeitherTheControlsNorThePage) {
  SimProcess sim({"--http"});
  const int port = sim.port(sim.line());
  httplib::Client client("127.0.0.1", port);
  ASSERT_EQ(
      client
          .Put("/control/fault", kAuth, R"({"fault":"delay=20000","path":"^GET /v1/"})", "application/json")
          ->status,
      200);
  // More delayed requests than the HTTP library has threads by default.
  std::atomic<int> answered{0};
  // A thread for each request, since a client waits until its answer comes.
  std::vector<std::thread> delayed;
  for (int i = 0; i < 16; ++i)
    delayed.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      // The client's patience is longer than the test needs, so a wait that ends early is ended by
      // the service and not by a timeout here.
      c.set_read_timeout(60, 0);
      if (c.Get("/v1/info/", kAuth)) ++answered;
    });
  // Every one of them is held (the fault has taken it) while the controls and the page still answer.
  long long taken = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Asks until the fault has counted all 16 requests as taken, for at most 15 seconds. Each round
  // is itself a check that the controls answer while requests are held.
  while (taken < 16 && std::chrono::steady_clock::now() < until) {
    auto shown = client.Get("/control/", kAuth);
    ASSERT_TRUE(shown && shown->status == 200) << "the controls did not answer with " << taken << " held";
    taken = json::parse(shown->body)["faults"][0]["injected"].get<long long>();
    if (taken < 16) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(taken, 16);
  auto page = client.Get("/ui/state.json");
  EXPECT_TRUE(page && page->status == 200);
  EXPECT_EQ(answered, 0);    // the delayed ones are still waiting
  // The stop comes before the join: the threads return once their requests end, and stopping the
  // service is what ends them.
  EXPECT_EQ(sim.stop(), 0);  // stopping ends their wait
  for (auto& t : delayed) t.join();
}

// Seconds since the epoch of an RFC 3339 time in UTC with milliseconds.
double epochSeconds(const std::string& text) {
  // strptime fills in just the fields it reads, so the others must start at zero.
  std::tm tm{};
  const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  EXPECT_NE(rest, nullptr) << text;
  // timegm takes the fields as UTC, where mktime would apply the local time zone. What strptime
  // left, such as .500Z, is read by atof up to the Z, so 1970-01-01T00:01:00.500Z gives 60.5.
  return static_cast<double>(timegm(&tm)) + (rest ? std::atof(rest) : 0.0);
}

double wallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(SimProcess, AtSpeedTimesFollowTheClientsClockAndARestartResumes) {
  korvane::testing::TempDir dir;
  // Both starts use the same speed and state file, so the second continues what the first one
  // began.
  const std::vector<std::string> args{"--http", "--speed", "60", "--state", dir.file("state.json")};
  // Seconds of service time the Rampup of "web" has run, as a client comparing with its clock sees it.
  auto rampupSeconds = [](httplib::Client& client) {
    const json d = json::parse(client.Get("/v1/sp/update/web/", kAuth)->body);
    // Rampup lasts 3000 s of service time, which is 50 s of real time at speed 60, long enough for
    // the test to finish while it is still running.
    EXPECT_EQ(d["current_phase"], 1);
    // The clock is read after the answer has arrived, so a start time that lies in the client's
    // future would show as a negative number.
    return wallNow() - epochSeconds(d["phases"][1]["start_time"]);
  };
  double before = 0;
  {
    SimProcess sim(args);
    httplib::Client client("127.0.0.1", sim.port(sim.line()));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // service time runs ahead of the wall clock
    // Taken before the request, so the time since then is an upper limit for how long the phase
    // can have run.
    const double posted = wallNow();
    ASSERT_EQ(client
                  .Post("/v1/sp/update/", kAuth,
                        R"({"phases":[{"id":1,"desired_duration":3000},{"id":2,"desired_duration":60},)"
                        R"({"id":3,"desired_duration":60}],"label":"web","group_A":"a","group_B":"b"})",
                        "application/json")
                  ->status,
              201);
    before = rampupSeconds(client);
    EXPECT_GE(before, 0.0);  // not in the future
    // Each real second since the request is at most 60 s of service time; the tenth allows for
    // rounding.
    EXPECT_LE(before, (wallNow() - posted) * 60 + 0.1);
    EXPECT_EQ(sim.stop(), 0);
  }
  const double stopped = wallNow();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  SimProcess sim(args);
  httplib::Client client("127.0.0.1", sim.port(sim.line()));
  const double after = rampupSeconds(client);
  // As if it had kept running: at least the three seconds down, sixty times over.
  EXPECT_GE(after, before + 3 * 60 - 2);
  // The upper limit is the real time since the stop, with one second more for the stop itself,
  // times sixty.
  EXPECT_LE(after, before + (wallNow() - stopped + 1) * 60);
}

TEST(SimProcess, InTheBackgroundItHandsOverAndStopsOnTerm) {
  korvane::testing::TempDir dir;
  // The command returns once the service is ready, so the environment file is complete when the
  // next lines read it.
  const auto r = korvane::testing::runProgram({kSim, "--background", "--env-file", dir.file("env")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("listening on https://127.0.0.1:", 0), 0u) << r.out;
  const auto vars = sourced(dir.file("env"));
  const pid_t pid = std::stoi(vars.at("KORVANE_SIM_PID"));
  // The pid is given twice, in the output and in the environment file, and both must name the same
  // process.
  EXPECT_NE(r.out.find("pid: " + vars.at("KORVANE_SIM_PID") + "\n"), std::string::npos) << r.out;
  const std::string endpoint = vars.at("CF_KORVANE_ENDPOINT");
  httplib::SSLClient client("127.0.0.1", std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
  // The client is set up from the environment file alone, as a script that starts the service
  // would do.
  client.set_ca_cert_path(vars.at("SSL_CERT_FILE").c_str());
  client.enable_server_certificate_verification(true);
  auto res = client.Get("/v1/info/", {{"Authorization", "bearer " + vars.at("KORVANE_SIM_TOKEN")}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // Signal 0 sends nothing and only tells whether the process exists. The service is not a child
    // of the test, so it cannot be waited for; it is asked about up to 200 times, 50 ms apart,
    // about 10 seconds in all.
    gone = kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
  // It went the clean way out: the certificate folder it made for itself is gone too.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(vars.at("SSL_CERT_FILE")).parent_path()));
}

}  // namespace
}  // namespace korvane::sim
