#pragma once
// A stand-in host on a loopback port that answers with prepared bytes: for each accepted connection
// a list of replies, the i-th written once the i-th call (header and argument) has fully arrived.
// After the last reply it closes the connection, or, when told to, keeps it open without answering
// until the client hangs up. The constructor returns once the serving thread waits for the first
// connection, so a test may fork right after it without the child inheriting a lock that thread held.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvane::testing {

class ScriptedHost {
 public:
  explicit ScriptedHost(std::vector<std::vector<std::string>> connections, bool hangAtEnd = false);
  ~ScriptedHost();
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  const std::string& port() const { return port_; }
  // Everything the client sent on each connection; valid after the object's thread has ended, which
  // waitDone() ensures.
  const std::vector<std::string>& received();

 private:
  void serve();

  std::vector<std::vector<std::string>> connections_;
  bool hangAtEnd_;
  int listener_ = -1;
  std::string port_;
  std::vector<std::string> received_;
  std::thread thread_;
  std::atomic<bool> listening_ = false;  // the thread waits in poll and holds no lock
};

// A port on which nothing listens.
std::string closedPort();

}  // namespace korvane::testing
