// The race at the end of a check-phase wait: the waiting worker finds the phase just as the timer
// runs out. Run many times on a clock a thousand times faster than the wall clock (a 10-second poll
// takes 10 ms, as does the wait), whichever side wins must leave a consistent answer: the reached
// line printed means success, and after a timeout nothing more is written. The worker's poll is
// moved, run by run, from 5 ms before the end of the wait to 3 ms after it, so that each side wins
// some runs on any machine and the runs in between meet at the very end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/check.h"
#include "commands/command_table.h"
#include "options/startup_values.h"
#include "shell/multi_cmd.h"
#include "support/child_process.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane {
namespace {

using commands::WaitClock;

class FastClock final : public WaitClock {
 public:
  TimePoint now() override { return origin_ + (std::chrono::steady_clock::now() - origin_) * kFactor; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& done) override {
    auto until = origin_ + (deadline - origin_) / kFactor;
    if (std::this_thread::get_id() != commandThread) until += pollShift.load();
    return cv.wait_until(lock, until, done);
  }

  std::thread::id commandThread;                       // waits for the worker until the deadline
  std::atomic<std::chrono::microseconds> pollShift{};  // moves the worker's waits on the wall clock

 private:
  static constexpr int kFactor = 1000;
  const TimePoint origin_ = std::chrono::steady_clock::now();
};

FastClock fastClock;
std::atomic<int> fetches{0};

// Rampup on the first fetch of a run, Test on every poll.
Result<model::Deployment> fetchReachingTest(const service::Exchange&, std::string_view) {
  Result<model::Deployment> result;
  result.value.Id = "d-1";
  result.value.CurrentPhase = fetches++ == 0 ? 1 : 2;
  return result;
}

// Standard output sent to a file while the object lives.
class CapturedStdout {
 public:
  explicit CapturedStdout(const std::string& path) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~CapturedStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(CheckRace, ReachedAsTheTimerEnds) {
  testing::TempDir dir;
  dir.write("config.json", R"({"SpaceFields":{"Guid":"G","Name":"dev"},"Locale":""})");
  ::setenv("CF_HOME", dir.path().c_str(), 1);
  ::setenv("CF_KORVANE_ENDPOINT", "https://127.0.0.1:1", 1);
  for (auto name : {"LANG", "CF_TRACE", "CF_COLOR"}) ::unsetenv(name);
  options::initStartupValues();
  ui::setColorEnabledForTesting(false);

  const std::string waiting =
      "Waiting 10s for deployment (d-1) to transition from current phase (Rampup) to phase (Test)\n";
  const std::string reached =
      ": current phase = Test, phase to wait for = Test\n"
      "Reached expected phase (Test) for deployment (web)\n";
  const std::string timeout =
      "Error waiting for deployment (d-1) in phase (Rampup) to reach phase (Test), timeout of 10s reached\n";
  // Runs outlive their command: a worker that lost the race may still be finishing its poll.
  std::vector<std::unique_ptr<shell::MultiCmd>> commands;
  int successes = 0;
  int runs = 0;
  // At least 200 runs; more, up to 2000, while one side has not won yet.
  const auto bothWon = [&] { return successes > 0 && successes < runs; };
  fastClock.commandThread = std::this_thread::get_id();
  // The poll lands from 5 ms before the timer's end to this long after it.
  constexpr auto kLatestShift = std::chrono::microseconds(3000);
  for (; runs < 200 || (!bothWon() && runs < 2000); ++runs) {
    fastClock.pollShift = kLatestShift - std::chrono::microseconds(1000 * (8 - runs % 9));
    const std::string file = dir.file("out" + std::to_string(runs));
    MaybeError result;
    {
      CapturedStdout captured(file);
      auto& cmd = *commands.emplace_back(std::make_unique<shell::MultiCmd>(&commands::commandTable));
      cmd.ui = std::make_shared<ui::UI>([](std::string_view) {});
      cmd.timeoutChannel = std::make_shared<threads::HandOver<Duration>>();
      cmd.args = {"korvane-check-phase", "web", "-p", "test", "-w", "10s"};
      fetches = 0;
      std::thread dispatcher([&] { cmd.timeoutChannel->receive(); });
      result = commands::checkPhase(cmd, &fetchReachingTest, fastClock);
      dispatcher.join();
      // Let a worker that lost the race show whether it writes after the end: wait past the latest
      // poll, so that a late line lands in this run's file and not in the next one's.
      std::this_thread::sleep_for(kLatestShift + std::chrono::milliseconds(2));
    }
    // The waiting line, and the worker's lines only on success (the opening line went to the UI).
    const std::string out = testing::readFile(file);
    if (!result) {
      ++successes;
      EXPECT_EQ(out.substr(0, waiting.size()), waiting);
      EXPECT_TRUE(out.ends_with(reached)) << out;
      EXPECT_EQ(out.find("Refreshed"), out.rfind("Refreshed")) << out;
    } else {
      EXPECT_EQ(result->text(), timeout);
      EXPECT_EQ(out, waiting);
    }
  }
  RecordProperty("runs", runs);
  RecordProperty("successes", successes);
  // Both sides must have won some runs, or the race was not run at all.
  EXPECT_TRUE(bothWon()) << successes << " of " << runs << " runs succeeded";
}

}  // namespace
}  // namespace korvane
