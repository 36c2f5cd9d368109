/*
 * Runs code or a program in a forked child whose standard streams are temporary files rather than
 * pipes, so a child can write any amount while the parent only waits for it. Both ways of starting
 * a child end in the same collecting step, which reaps the child before reading what it wrote. The
 * remaining helpers hold environment and directory state for a scope, read files back, and stop a
 * running child within a time limit.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "output/exit.h"
#include "support/loopback_guard.h"

namespace korvane::testing {
namespace {

std::string readAllFd(int fd) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

// The name is removed at once, so the file lives only through its descriptors and needs no
// cleanup, even after a crash.
int tempFd(const char* tag) {
  std::string path = std::filesystem::temp_directory_path() / (std::string("korvane-") + tag + "-XXXXXX");
  int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(path.c_str());
  return fd;
}

// Parent and child share one file offset across fork, so after the child's writes it stands at the
// end; without the rewinds both reads would come back empty. A child ended by SIGKILL (9) gives
// 137.
ChildResult collect(pid_t pid, int outFd, int errFd) {
  ChildResult result;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.status = 128 + WTERMSIG(wstatus);
  }
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  result.out = readAllFd(outFd);
  result.err = readAllFd(errFd);
  ::close(outFd);
  ::close(errFd);
  return result;
}

}  // namespace

ChildResult runInChild(const std::function<int()>& body) {
  // Text still buffered at the fork would be copied into the child and could turn up in its
  // captured output.
  std::fflush(stdout);
  std::fflush(stderr);
  int outFd = tempFd("out");
  int errFd = tempFd("err");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    int status = body();
    output::exitProcess(status);
  }
  ChildResult result = collect(pid, outFd, errFd);
  // Both signs are required, since a body may return the same status for reasons of its own.
  if (result.status == kLeftLoopbackStatus && result.err.find(kLeftLoopbackMarker) != std::string::npos) {
    ADD_FAILURE() << "the code run in the child reached outside loopback:\n" << result.err;
  }
  return result;
}

ChildResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& input) {
  std::fflush(stdout);
  std::fflush(stderr);
  int outFd = tempFd("out");
  int errFd = tempFd("err");
  int inFd = tempFd("in");
  if (!input.empty() && ::write(inFd, input.data(), input.size()) < 0) throw std::runtime_error("write");
  ::lseek(inFd, 0, SEEK_SET);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    // "A=b=c" sets A to "b=c", as only the first sign splits; "A" without a sign removes A, like
    // "A=".
    for (const auto& setting : env) {
      auto eq = setting.find('=');
      std::string name = setting.substr(0, eq);
      if (eq == std::string::npos || eq + 1 == setting.size()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), setting.c_str() + eq + 1, 1);
      }
    }
    std::vector<char*> cargs;
    for (const auto& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  ::close(inFd);
  return collect(pid, outFd, errFd);
}

// The old value is copied because setenv may invalidate the pointer getenv returned; had_ tells a
// variable that was empty from one that was unset.
ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    old_ = old;
  }
  if (value) {
    ::setenv(name_.c_str(), value, 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "korvane-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(file(name), std::ios::binary);
  out << content;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int stopChild(int pid, int seconds) {
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  // WNOHANG yields 0 while the child still runs, so a limit of 0 seconds kills it after one poll.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace korvane::testing
