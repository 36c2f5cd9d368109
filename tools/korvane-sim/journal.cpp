/*
 * Records served requests on standard error, in an append-only file, or both, one line each. The
 * descriptor stays negative without a path, which is how record() and the destructor know there is
 * no file.
 */
#include "journal.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>

#include "private_files.h"
#include "sim_time.h"

namespace korvane::sim {

Journal::Journal(bool log, const std::string& path) : log_(log) {
  if (path.empty()) return;
  refuseLink(path, "--journal");
  fd_ = openForAppend(path);
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

void Journal::record(const std::string& method, const std::string& target, const std::string& body,
                     int status) {
  if (!log_ && fd_ < 0) return;
  const std::string time = formatRfc3339(std::chrono::system_clock::now());
  // One lock covers both outputs, so they list requests in the same order.
  std::lock_guard lock(mutex_);
  if (log_) std::cerr << time << ' ' << method << ' ' << target << " -> " << status << std::endl;
  if (fd_ >= 0) {
    const nlohmann::ordered_json entry{
        {"time", time}, {"method", method}, {"target", target}, {"body", body}, {"status", status}};
    // Bytes that are not valid UTF-8 are replaced, since dump() would otherwise throw on them.
    if (!writeAll(fd_, entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"))
      std::cerr << "korvane-sim: cannot write the journal" << std::endl;
  }
}

}  // namespace korvane::sim
