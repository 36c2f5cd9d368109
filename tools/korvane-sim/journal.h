#pragma once
// The record of the requests served: a line per request on standard error (--log) and a JSON line per
// request in the journal file (--journal), never with headers, so never with the token.
#include <mutex>
#include <string>

namespace korvane::sim {

class Journal {
 public:
  // `path` empty: no journal file. Throws std::runtime_error when the file cannot be opened.
  Journal(bool log, const std::string& path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Records one request served: {"time","method","target","body","status"} (time: the wall clock,
  // RFC 3339 in UTC). Written before the answer leaves, so a client that has its answer can read it.
  void record(const std::string& method, const std::string& target, const std::string& body, int status);

 private:
  bool log_;
  int fd_ = -1;
  std::mutex mutex_;  // one line at a time
};

}  // namespace korvane::sim
