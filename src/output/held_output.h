#pragma once
// Output of one thread held back until its owner knows whether it is still wanted. A waiting worker
// holds what one poll of the service writes (its trace entries, and the stop of a fatal answer) and
// releases it only while the wait is still on: a poll still in flight when the wait has ended is
// dropped without a trace, a message or a change of the exit status.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::output {

namespace held {
// For the trace and the exit path: true when the calling thread's output is held, which has then
// kept the entry or the stop line.
bool keepTraceEntry(std::string_view entry, bool fromService);
bool keepStop(std::string_view line);
}  // namespace held

class HeldOutput {
 public:
  // Holds the calling thread's output from now on (one hold per thread at a time).
  HeldOutput();
  // Drops whatever is still held.
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  // Stops holding and writes the held trace entries in their order; when a stop was held
  // (failProcess, exit.h), then writes its line and ends the process with status 1.
  void release();

 private:
  friend bool held::keepTraceEntry(std::string_view entry, bool fromService);
  friend bool held::keepStop(std::string_view line);

  struct Entry {
    std::string text;
    bool fromService;
  };
  std::vector<Entry> entries_;
  std::optional<std::string> stop_;
  bool holding_ = true;
};

}  // namespace korvane::output
