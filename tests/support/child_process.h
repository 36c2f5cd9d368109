#pragma once
// Runs code in a forked child with standard output and error captured, so tests can check the bytes
// written and the exit status of code that ends the process.
#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

struct ChildResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// The body's return value becomes the exit status unless the body ends the process itself. A body
// that reaches outside loopback (support/loopback_guard.h) fails the calling test.
ChildResult runInChild(const std::function<int()>& body);

// Runs a program with arguments, an optional standard input text and extra environment settings
// ("NAME=value"; "NAME=" with nothing after the sign removes NAME).
ChildResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                       const std::string& input = "");

// Sets or removes environment variables for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);  // null removes the variable
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A fresh temporary directory, removed with its contents at the end of the object's life.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

// Stops a child process with SIGTERM and waits for it at most `seconds`. Returns its exit status
// (128 + signal number when a signal ended it), or -1 when it was still running then: it is then
// killed, so no test waits on a hung child.
int stopChild(int pid, int seconds);

}  // namespace korvane::testing
