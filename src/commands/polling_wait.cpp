/*
 * Passes one message from a polling worker to the command thread under a shared mutex and
 * condition variable. The worker sleeps in pause and offers its message in report; await takes the
 * message or gives up at the deadline. Either way await sets ended_, which releases a worker
 * blocked in pause or report.
 */
#include "commands/polling_wait.h"

#include <utility>

namespace korvane::commands {
namespace {

class SteadyWaitClock final : public WaitClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& done) override {
    return cv.wait_until(lock, deadline, done);
  }
};

}  // namespace

WaitClock& steadyWaitClock() {
  static SteadyWaitClock clock;
  return clock;
}

bool PollingWait::pause(Duration d) {
  std::unique_lock lock(mutex_);
  return !clock_.waitUntil(lock, changed_, time::deadlineAfter(clock_.now(), d), [&] { return ended_; });
}

bool PollingWait::report(const std::function<std::optional<std::string>()>& report) {
  std::unique_lock lock(mutex_);
  if (ended_) return false;
  // Runs with mutex_ held, so the callback must not call pause, report or await on this object:
  // the mutex is not recursive.
  std::optional<std::string> message = report();
  if (!message) return true;
  offered_ = std::move(message);
  changed_.notify_all();
  changed_.wait(lock, [&] { return ended_; });
  return false;
}

std::optional<std::string> PollingWait::await(WaitClock::TimePoint deadline) {
  std::unique_lock lock(mutex_);
  clock_.waitUntil(lock, changed_, deadline, [&] { return offered_.has_value(); });
  ended_ = true;
  changed_.notify_all();
  return std::exchange(offered_, std::nullopt);
}

}  // namespace korvane::commands
