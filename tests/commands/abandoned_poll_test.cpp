// A check wait that ends while its last poll is still waiting for the service: the answer comes only
// after the command has printed its time-out message. The poll is dropped in silence: none of its
// trace, no fatal stop, and the exit status is the time-out's. Both check commands wait this way. The clock
// runs a hundred times as fast as the wall clock (a 10-second poll takes 100 ms); run by the ThreadSanitizer
// build too.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/check.h"
#include "options/startup_values.h"
#include "output/exit.h"
#include "output/streams.h"
#include "output/trace.h"
#include "support/child_process.h"
#include "support/fake_cli_connection.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

class HundredfoldClock final : public commands::WaitClock {
 public:
  TimePoint now() override { return origin_ + (std::chrono::steady_clock::now() - origin_) * 100; }
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& done) override {
    return cv.wait_until(lock, origin_ + (deadline - origin_) / 100, done);
  }

 private:
  const TimePoint origin_ = std::chrono::steady_clock::now();
};

// What the command thread and the late poll tell each other, in the child process.
HundredfoldClock clock100;
std::mutex mutex;
std::condition_variable changed;
bool timedOut = false;
bool pollAnswered = false;
int fetches = 0;  // only the command thread's first fetch and the worker's polls, one after another

// The first fetch finds Rampup at once; a poll traces its request, then gets its answer only after
// the time-out, an answer that does not decode.
Result<model::Deployment> lateFetch(const service::Exchange&, std::string_view) {
  Result<model::Deployment> result;
  result.value.Id = "d-1";
  result.value.CurrentPhase = 1;
  result.value.Status = "IN_PROGRESS";
  if (fetches++ == 0) return result;
  output::trace::write("REQUEST: [poll]");
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [] { return timedOut; });
  }
  output::trace::writeFromService("HTTP/1.1 200 OK\r\n\r\n{\"current_phase\":\"\x1b[2J\"}");
  // Were the stop not held, the process would end here with its line on standard output.
  output::failProcess("Error umarshalling response body: late answer\n");
  result.err = Error("late answer");
  output::writeStderr("poll answered\n");
  std::lock_guard lock(mutex);
  pollAnswered = true;
  changed.notify_all();
  return result;
}

shell::CommandTable lateTable() {
  return {
      {"check-phase", [](shell::MultiCmd& c) { return commands::checkPhase(c, &lateFetch, clock100); }},
      {"check-status", [](shell::MultiCmd& c) { return commands::checkStatus(c, &lateFetch, clock100); }}};
}

TEST(AbandonedPoll, NothingIsWrittenAfterTheTimeOut) {
  const struct {
    std::vector<std::string> args;
    std::string out;  // all of standard output: the opening lines and the time-out's
  } cases[] = {
      {{"korvane-check-phase", "web", "-p", "test", "-w", "1m"},
       "setting timeout = 1m10s, with wait = 1m0s\n"
       "Performing korvane-check-phase command in org example-org / space dev as alice...\n"
       "Waiting 1m0s for deployment (d-1) to transition from current phase (Rampup) to phase (Test)\n"
       "Error waiting for deployment (d-1) in phase (Rampup) to reach phase (Test), timeout of 1m0s "
       "reached\n\n"},
      {{"korvane-check-status", "web", "-s", "completed", "-w", "1m"},
       "setting timeout = 1m10s, with wait = 1m0s\n"
       "Performing korvane-check-status command in org example-org / space dev as alice...\n"
       "in_progress\n"
       "Error waiting for deployment (d-1) in status (in_progress) to reach status (completed), timeout "
       "of 1m0s reached\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    timedOut = false;
    pollAnswered = false;
    fetches = 0;
    testing::TempDir home;
    home.write("config.json", R"({"SpaceFields":{"Guid":"G","Name":"dev"},"Locale":""})");
    testing::FakeCliConnection connection;
    connection.type = "host::RpcCliConnection";  // a failure ends the process, as under the host
    const testing::ChildResult r = testing::runInChild([&] {
      ::setenv("CF_HOME", home.path().c_str(), 1);
      ::setenv("CF_KORVANE_ENDPOINT", "https://127.0.0.1:1", 1);
      ::setenv("CF_TRACE", "true", 1);
      for (auto name : {"LANG", "CF_COLOR"}) ::unsetenv(name);
      options::initStartupValues();
      ui::setColorEnabledForTesting(false);
      auto* cmd = new shell::MultiCmd(&lateTable);
      // The command's lines go out as usual; once the time-out message is out, the late answer
      // arrives and the worker gets every chance to write before the process ends.
      cmd->ui = std::make_shared<ui::UI>([](std::string_view text) {
        output::writeStdout(text);
        if (text.find("timeout of") == std::string_view::npos) return;
        std::unique_lock lock(mutex);
        timedOut = true;
        changed.notify_all();
        changed.wait_for(lock, 10s, [] { return pollAnswered; });
        lock.unlock();
        std::this_thread::sleep_for(200ms);
      });
      cmd->Run(connection, c.args);
      // Not reached: the time-out ends the process through its own exit.
      return 3;
    });
    // The time-out's status and text, and on standard error only the sign that the poll was answered
    // (written by the fetch above once its stop was held).
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "poll answered\n");
  }
}

}  // namespace
}  // namespace korvane
