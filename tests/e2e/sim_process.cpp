/*
 * Starts korvane-sim as a child process, learns its addresses from the first lines it prints, and
 * gives tests a way to talk to it and to see what it served. The constructor writes the token
 * file, spawns the program with its output on a pipe and reads three announcements in a fixed
 * order. After that the two sides share only the network address and the journal file: request()
 * uses the first, requests() and clearRequests() the second. The destructor stops the child.
 */
#include "e2e/sim_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program; posix_spawn gets it so that the service inherits
// the test's environment.
extern char** environ;

namespace korvane::testing {
namespace {

const std::string kSimPath = KORVANE_BINARY_DIR "/tools/korvane-sim/korvane-sim";

// The next line the service writes on its standard output, waiting up to 20 seconds for it.
std::string readLine(int fd) {
  // Reads one byte at a time so that nothing of the following line is consumed, as the next call
  // starts with a fresh buffer. The time limit applies to each byte. On a time-out, end of file or
  // error the text gathered so far is returned, which may be empty.
  std::string text;
  char c = 0;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 20'000) == 1 && read(fd, &c, 1) == 1 && c != '\n') text += c;
  return text;
}

// A line without the prefix gives an empty string, which the constructor treats as a missing
// announcement.
std::string afterPrefix(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> extraArgs, std::string program) {
  if (program.empty()) program = kSimPath;
  // The service expects the token of the plug-in's login (the JWT after "bearer "), from a file.
  dir_.write("token", std::string(kAccessToken).substr(7) + "\n");
  std::vector<std::string> args = {program,
                                   "--port",
                                   "0",
                                   "--cert-dir",
                                   dir_.file("certs"),
                                   "--journal",
                                   dir_.file("journal"),
                                   "--token-file",
                                   dir_.file("token")};
  // Extra options come after the fixture's own.
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // These pointers refer into the strings of args, so args must not change or go away before the
  // spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and its copy of the read end is
  // closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // posix_spawn returns an error number instead of setting errno, and takes program as a path
  // without searching PATH.
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or a child that exits early would not show as end of file
  // and readLine would wait for its time-out.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << program;
    throw std::runtime_error("korvane-sim did not start");
  }
  // The three reads must follow the order in which the service prints the lines; another order
  // would leave the fields empty.
  endpoint_ = afterPrefix(readLine(fds[0]), "listening on ");
  caFile_ = afterPrefix(readLine(fds[0]), "ca file: ");
  pageUrl_ = afterPrefix(readLine(fds[0]), "web page: ");
  // Later lines (state file, seeding) are few and short; the pipe's buffer holds them.
  close(fds[0]);
  if (endpoint_.empty() || caFile_.empty() || pageUrl_.empty()) {
    ADD_FAILURE() << "korvane-sim did not announce its address, CA file and page";
    throw std::runtime_error("korvane-sim did not start");
  }
}

SimProcess::~SimProcess() {
  if (pid_ <= 0) return;
  if (stopChild(pid_, 10) == -1) ADD_FAILURE() << "korvane-sim did not stop within 10 s of SIGTERM";
}

std::vector<SimRequest> SimProcess::requests() const {
  std::vector<SimRequest> out;
  // The journal is read from the start on each call, one JSON object per line. A file that cannot
  // be opened gives an empty list; a line that is not JSON, or lacks one of the four keys, throws.
  std::ifstream in(dir_.file("journal"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    out.push_back({j.at("method").get<std::string>(), j.at("target").get<std::string>(),
                   j.at("body").get<std::string>(), j.at("status").get<int>()});
  }
  return out;
}

void SimProcess::clearRequests() const {
  // Opening with trunc empties the file; the temporary stream closes it again at once.
  std::ofstream(dir_.file("journal"), std::ios::trunc);
}

SimAnswer SimProcess::request(const std::string& method, const std::string& path,
                              const std::string& body) const {
  const std::string hostPort = endpoint_.substr(std::string("https://").size());
  const auto colon = hostPort.rfind(':');
  httplib::SSLClient client(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
  // The service's certificate comes from its own authority, so verification needs the CA file it
  // announced.
  client.set_ca_cert_path(caFile_.c_str());
  client.enable_server_certificate_verification(true);
  // A large body takes the sanitizer build of the service longer than the client's 5 seconds on a
  // busy machine.
  client.set_read_timeout(60, 0);
  client.set_write_timeout(60, 0);
  const httplib::Headers headers{{"Authorization", kAccessToken}};
  // A method other than POST, PUT or DELETE is sent as GET. The body is used for POST and PUT
  // alone.
  auto send = [&]() -> httplib::Result {
    if (method == "POST") return client.Post(path, headers, body, "application/json");
    if (method == "PUT") return client.Put(path, headers, body, "application/json");
    if (method == "DELETE") return client.Delete(path, headers);
    return client.Get(path, headers);
  };
  const httplib::Result r = send();
  // Without an answer the default SimAnswer goes back, whose status is 0.
  if (!r) return {};
  return {r->status, r->body};
}

}  // namespace korvane::testing
