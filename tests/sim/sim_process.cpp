/*
 * Starts korvane-sim either to completion or as a background child whose standard output arrives
 * through a pipe. The constructor spawns the child and keeps the pipe's read end, line() takes
 * text from it, and stop() ends the child and clears the pid.
 */
#include "sim/sim_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace korvane::sim {

const char* const kSim = KORVANE_BINARY_DIR "/tools/korvane-sim/korvane-sim";

korvane::testing::ChildResult runSim(std::vector<std::string> args) {
  args.insert(args.begin(), kTokenOptions.begin(), kTokenOptions.end());
  // Inserted last so that it lands first: program, token options, then the caller's arguments.
  args.insert(args.begin(), kSim);
  return korvane::testing::runProgram(args, {kTokenVariable});
}

SimProcess::SimProcess(std::vector<std::string> args) {
  auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
  if (!has("--login") && !has("--env-file") && !has("--token-file") && !has("--token-env"))
    args.insert(args.begin(), kTokenOptions.begin(), kTokenOptions.end());
  args.insert(args.begin(), kSim);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::string token = kTokenVariable;
  // The env and argv arrays hold pointers into local strings, which must stay unchanged until
  // posix_spawn returns.
  env.push_back(token.data());
  env.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(posix_spawn(&pid_, kSim, &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end still open, reads would never see end of file after the child
  // exits.
  close(fds[1]);
  out_ = fds[0];
}

SimProcess::~SimProcess() {
  if (pid_ > 0) stop();
  close(out_);
}

std::string SimProcess::line() {
  std::string text;
  char c;
  // Reading single bytes leaves later lines in the pipe. The 20 s limit restarts with each byte,
  // and a timeout or end of file returns the text so far.
  pollfd p{out_, POLLIN, 0};
  while (poll(&p, 1, 20'000) == 1 && read(out_, &c, 1) == 1 && c != '\n') text += c;
  return text;
}

int SimProcess::port(const std::string& addressLine) {
  return std::stoi(addressLine.substr(addressLine.rfind(':') + 1));
}

int SimProcess::stop(int seconds) {
  const int status = korvane::testing::stopChild(pid_, seconds);
  if (status == -1) {
    // What it wrote and nobody read yet; the pipe's writer is gone, so this ends.
    std::string rest;
    char buffer[4096];
    for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) rest.append(buffer, n);
    ADD_FAILURE() << "korvane-sim (pid " << pid_ << ") did not stop within " << seconds
                  << " s of SIGTERM; it wrote:\n"
                  << rest;
  }
  // Keeps the destructor from stopping the same pid again.
  pid_ = -1;
  return status;
}

}  // namespace korvane::sim
