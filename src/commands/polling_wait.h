#pragma once
// The wait of the check commands. A waiting worker polls the service and reports what it saw, while
// the command thread waits for the worker's message or for the end of the wait time, whichever
// comes first. Both threads block on one condition variable: nothing spins while they wait.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "time/deadline.h"
#include "time/duration.h"

namespace korvane::commands {

// The clock a wait runs on: the steady clock in the program; tests give one of their own.
class WaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~WaitClock() = default;
  virtual TimePoint now() = 0;
  // Blocks on cv (whose mutex lock holds) until done() is true or deadline has passed; returns
  // done(). Whoever changes what done() reads notifies cv.
  virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                         const std::function<bool()>& done) = 0;
};

// The steady clock, shared by the whole process.
WaitClock& steadyWaitClock();

// What the command thread and its waiting worker share. The wait ends when the command thread has
// taken the worker's message or given up at its deadline; from then on the worker writes nothing.
class PollingWait {
 public:
  explicit PollingWait(WaitClock& clock) : clock_(clock) {}
  PollingWait(const PollingWait&) = delete;
  PollingWait& operator=(const PollingWait&) = delete;

  WaitClock& clock() { return clock_; }

  // Waiting worker: sleeps for d. False when the wait has ended, at once if it ends meanwhile.
  bool pause(Duration d);

  // Waiting worker: unless the wait has ended, runs report, which writes what one poll found (or
  // ends the process) and returns the message to hand over once the awaited state is reached. The
  // wait cannot end while report runs, so the worker's lines always come before the command's
  // result, and a message returned is handed over whatever the deadline: report returns once the
  // command thread has taken it. True when the worker is to poll again.
  bool report(const std::function<std::optional<std::string>()>& report);

  // Command thread: the worker's message, or none once deadline has passed. Ends the wait.
  std::optional<std::string> await(WaitClock::TimePoint deadline);

 private:
  WaitClock& clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> offered_;
  bool ended_ = false;
};

}  // namespace korvane::commands
