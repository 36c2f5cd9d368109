// korvane-check-phase and korvane-check-status run through the dispatcher on a clock that moves only
// when both threads of a wait are waiting for it, against a deployment whose phase and status follow
// a timeline of that clock: the exact output, the exit status and the moments of every fetch,
// without sleeping through a single poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "commands/check.h"
#include "commands/command_table.h"
#include "options/startup_values.h"
#include "output/streams.h"
#include "shell/multi_cmd.h"
#include "support/child_process.h"
#include "support/fake_cli_connection.h"
#include "ui/color.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using commands::WaitClock;
using testing::ChildResult;

// Virtual time from 0. When both threads wait on it, time jumps to the earliest deadline and only
// that waiter wakes; of two equal deadlines the one set first wins, so a poll due at the very end of
// the wait loses to the timer.
class FakeClock final : public WaitClock {
 public:
  // Reads the atomic directly, because fakeFetch asks for the time without taking the mutex of the
  // wait.
  TimePoint now() override { return TimePoint(Duration(now_.load())); }

  // Entered with the lock held. A waiter leaves when done() holds or when it has been released at
  // its deadline. With the timer at 60s and the poll at 10s, the second thread to arrive finds two
  // waiters, moves now_ to 10s and releases the poll; the timer sleeps on until the worker comes
  // back with a deadline of 20s, and time can move again.
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                 const std::function<bool()>& done) override {
    Waiter me{deadline, next_++};
    // The list holds a pointer into this stack frame, so the entry has to be erased before the
    // function returns.
    waiters_.push_back(&me);
    // done() is tested first, so a waiter whose condition already holds leaves without moving the
    // clock.
    while (!done() && !me.released) {
      // A released waiter stays listed until it has woken and erased itself. Without this test the
      // other thread would pick the same first waiter again and go round through continue with the
      // mutex held, and the released one could never wake.
      const bool anyReleased =
          std::any_of(waiters_.begin(), waiters_.end(), [](auto* w) { return w->released; });
      // With a single waiter the other thread is still at work, perhaps in a fetch, so time must
      // stand still until it waits too.
      if (waiters_.size() == 2 && !anyReleased) {
        Waiter* first = *std::min_element(waiters_.begin(), waiters_.end(), [](auto* a, auto* b) {
          return std::tie(a->deadline, a->order) < std::tie(b->deadline, b->order);
        });
        // A deadline at or before the present leaves the clock alone, so time never runs
        // backwards: a deadline of 0s at time 0 is released with the clock still at 0.
        if (first->deadline > now()) now_ = first->deadline.time_since_epoch().count();
        first->released = true;
        cv.notify_all();
        // Back to the loop condition: if this thread released itself it leaves there, otherwise it
        // finds a released waiter on the next pass and goes to sleep, which gives up the mutex the
        // other one needs to wake.
        continue;
      }
      // There is no timeout here, since real time plays no part; a sleeper depends on a
      // notification from the other thread or from whoever makes done() true.
      cv.wait(lock);
    }
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
    // Asked again after the release, with the same meaning as the predicate form of wait_until:
    // false says that the deadline came before the condition.
    return done();
  }

 private:
  struct Waiter {
    TimePoint deadline;
    // Taken from next_ on entry, so it rises with each wait. Timer and poll both due at 60s are
    // told apart by it: the timer's wait began earlier, has the lower number and is released
    // first.
    unsigned long order;
    bool released = false;
  };
  std::atomic<Duration::rep> now_{0};
  std::vector<Waiter*> waiters_;  // guarded by the mutex of the wait
  // Guarded by the mutex of the wait, like waiters_.
  unsigned long next_ = 0;
};

// From `at` on, the deployment is in this phase with this status, or every fetch fails with error.
struct Moment {
  Duration at;
  // The number as the service reports it; the expected texts below show 0 as Initial, 1 as Rampup,
  // 2 as Test and 3 as Rampdown.
  int phase = 1;
  std::string status = "IN_PROGRESS";
  // Empty means that the fetch succeeds; otherwise phase and status are ignored.
  std::string error;
};

Moment phaseAt(Duration at, int phase) {
  return {at, phase, "IN_PROGRESS", ""};
}
Moment statusAt(Duration at, const std::string& status) {
  return {at, 1, status, ""};
}
Moment failingAt(Duration at, const std::string& error) {
  return {at, 1, "", error};
}

// The world of one child process.
FakeClock fakeClock;
// Must not be empty and must be in ascending order of time, because fakeFetch starts from the
// front and keeps the last entry that is due.
std::vector<Moment> timeline;

// Writes the moment of every fetch to standard error, as "web@20s".
Result<model::Deployment> fakeFetch(const service::Exchange&, std::string_view labelOrId) {
  const Duration now = fakeClock.now().time_since_epoch();
  // Written before the outcome is decided, so a failing fetch leaves its mark as well. The
  // division yields whole seconds.
  output::writeStderr(std::string(labelOrId) + "@" + std::to_string(now / 1s) + "s ");
  const Moment* current = &timeline.front();
  // The last entry not later than now wins. With entries at 0s and 15s, the fetch at 10s still
  // sees the first and the one at 20s sees the second.
  for (const auto& m : timeline) {
    if (m.at <= now) current = &m;
  }
  Result<model::Deployment> result;
  if (!current->error.empty()) {
    result.err = Error(current->error);
    return result;
  }
  result.value.Id = "d-1";
  result.value.Label = "web";
  result.value.CurrentPhase = current->phase;
  result.value.Status = current->status;
  return result;
}

// The keys lack the "korvane-" prefix that run puts before the command name. Both commands share
// the one fetch and the one clock, which are globals, so the lambdas need no captures.
shell::CommandTable fakeTable() {
  return {
      {"check-phase", [](shell::MultiCmd& c) { return commands::checkPhase(c, &fakeFetch, fakeClock); }},
      {"check-status", [](shell::MultiCmd& c) { return commands::checkStatus(c, &fakeFetch, fakeClock); }}};
}

struct Row {
  std::vector<std::string> options;  // after the command and the deployment argument "web"
  std::vector<Moment> timeline;
  std::string out;  // after the opening line (absent with -q)
  int status;
  std::string fetches;  // standard error: the moments of the fetches
};

// The directory and the connection belong to the parent process; what a command changes in memory
// stays in its child, so every row starts with the clock at 0.
class CheckCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.write("config.json", R"({"SpaceFields":{"Guid":"G","Name":"dev"},"Locale":""})");
  }

  // Uses only the options and the timeline of the row; comparing the result with the other fields
  // is left to the caller.
  ChildResult run(const std::string& command, const Row& row, const std::vector<std::string>& env = {}) {
    return testing::runInChild([&] {
      ::setenv("CF_HOME", home_.path().c_str(), 1);
      ::setenv("CF_KORVANE_ENDPOINT", "https://127.0.0.1:1", 1);
      for (auto name : {"LANG", "CF_TRACE", "CF_COLOR"}) ::unsetenv(name);
      // Comes after the unsetenv loop, so that a CF_TRACE passed by a test survives it. putenv
      // keeps the pointer instead of copying the text, so e has to be a reference to the caller's
      // string, which outlives the command; a copy per iteration would leave the environment
      // dangling.
      for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      options::initStartupValues();
      ui::setColorEnabledForTesting(false);
      timeline = row.timeline;
      // Not deleted here, so a worker that is still running when Run returns keeps a live command.
      auto* cmd = new shell::MultiCmd(&fakeTable);
      connection_.type = "host::RpcCliConnection";
      std::vector<std::string> args = {"korvane-" + command, "web"};
      args.insert(args.end(), row.options.begin(), row.options.end());
      cmd->Run(connection_, args);
      // Gives 0 whatever Run did, so a row that expects status 1 relies on the command ending the
      // process itself.
      return 0;
    });
  }

  void check(const std::string& command, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      // Names the failing row by its options, since all rows of a table share the same three
      // expectations.
      SCOPED_TRACE(::testing::PrintToString(row.options));
      const ChildResult r = run(command, row);
      // The opening line is dropped for -q wherever it stands among the options; the rest of the
      // expected output has to be spelled out in the row.
      const bool quiet = std::find(row.options.begin(), row.options.end(), "-q") != row.options.end();
      const std::string opening =
          quiet ? ""
                : "Performing korvane-" + command + " command in org example-org / space dev as alice...\n";
      EXPECT_EQ(r.out, opening + row.out);
      EXPECT_EQ(r.status, row.status);
      // The whole of standard error is compared, so a fetch too many, a fetch at another moment or
      // any stray message fails the row.
      EXPECT_EQ(r.err, row.fetches);
    }
  }

  testing::TempDir home_;
  testing::FakeCliConnection connection_;
};

// The time is the printed form of the duration, not the option as typed: 60 seconds become "1m0s",
// "1h" becomes "1h0m0s" and "0s" becomes "0".
std::string waiting(const std::string& time, const std::string& from, const std::string& to) {
  return "Waiting " + time + " for deployment (d-1) to transition from current phase (" + from +
         ") to phase (" + to + ")\n";
}
std::string refreshedPhase(const std::string& after, const std::string& current, const std::string& wanted) {
  return "Refreshed deployment after " + after + ": current phase = " + current +
         ", phase to wait for = " + wanted + "\n";
}
// The first phase is the one seen when the wait began, not the latest: in the 35s row the last
// polls report Rampdown, yet the error still says Rampup.
std::string phaseTimeout(const std::string& from, const std::string& to, const std::string& time) {
  return "Error waiting for deployment (d-1) in phase (" + from + ") to reach phase (" + to +
         "), timeout of " + time + " reached\n\n";
}

// Polls fall every 10s from the start of the wait, so a change at 15s is first seen at 20s. A
// phase already passed at the first fetch counts as success with status 0, whereas one passed
// during the wait lets the timer run out with status 1.
TEST_F(CheckCommands, CheckPhase) {
  // These rows expect no fetch at all: the option is checked before the service is asked. "test"
  // and "Test" are accepted, "TEST" is not, and "initial" is refused although it is a phase a
  // deployment can be in.
  const std::string mustBeOneOf =
      "Error checking phase for deployment (web): phase must be one of (rampup, test, rampdown, final)\n\n";
  check(
      "check-phase",
      {
          {{"-p", "test"}, {phaseAt(0s, 2)}, "Already in expected phase (Test)\n\n", 0, "web@0s "},
          {{"-p", "test", "-q"}, {phaseAt(0s, 2)}, "", 0, "web@0s "},
          {{"--phase", "Test"},
           {phaseAt(0s, 3)},
           "Current phase (Rampdown) after desired phase (Test)\n\n",
           0,
           "web@0s "},
          {{"-q", "-p", "rampup"}, {phaseAt(0s, 4)}, "", 0, "web@0s "},
          // Rampup and one minute unless told otherwise; the poll due at the very end loses to the timer.
          {{},
           {phaseAt(0s, 0)},
           waiting("1m0s", "Initial", "Rampup") + refreshedPhase("10s", "Initial", "Rampup") +
               refreshedPhase("20s", "Initial", "Rampup") + refreshedPhase("30s", "Initial", "Rampup") +
               refreshedPhase("40s", "Initial", "Rampup") + refreshedPhase("50s", "Initial", "Rampup") +
               phaseTimeout("Initial", "Rampup", "1m0s"),
           1,
           "web@0s web@10s web@20s web@30s web@40s web@50s "},
          {{"-p", "test", "-w", "45s"},
           {phaseAt(0s, 1), phaseAt(15s, 2)},
           waiting("45s", "Rampup", "Test") + refreshedPhase("10s", "Rampup", "Test") +
               refreshedPhase("20s", "Test", "Test") + "Reached expected phase (Test) for deployment (web)\n",
           0,
           "web@0s web@10s web@20s "},
          {{"-p", "test", "-q"}, {phaseAt(0s, 1), phaseAt(5s, 2)}, "", 0, "web@0s web@10s "},
          // Beyond the phase waited for is not the phase waited for.
          {{"-p", "test", "-w", "35s"},
           {phaseAt(0s, 1), phaseAt(15s, 3)},
           waiting("35s", "Rampup", "Test") + refreshedPhase("10s", "Rampup", "Test") +
               refreshedPhase("20s", "Rampdown", "Test") + refreshedPhase("30s", "Rampdown", "Test") +
               phaseTimeout("Rampup", "Test", "35s"),
           1,
           "web@0s web@10s web@20s web@30s "},
          {{"-p", "final", "--wait", "0s"},
           {phaseAt(0s, 1)},
           waiting("0", "Rampup", "Final") + phaseTimeout("Rampup", "Final", "0"),
           1,
           "web@0s "},
          {{"-p", "initial"}, {phaseAt(0s, 0)}, mustBeOneOf, 1, ""},
          {{"-p", "TEST"}, {phaseAt(0s, 1)}, mustBeOneOf, 1, ""},
          {{"-p", "6"}, {phaseAt(0s, 1)}, mustBeOneOf, 1, ""},
          {{"-w", ""},
           {phaseAt(0s, 1)},
           "Error checking phase for deployment, could not parse wait as a duration (eg. 1s, 2m, 1.5h, "
           "1h30m, "
           "etc..): time: invalid duration \"\"\n\n",
           1,
           ""},
          {{"-p", "test"},
           {failingAt(0s, "the service is away\n")},
           "FAILED\nthe service is away\n\n",
           1,
           "web@0s "},
          // A failed poll ends the process at once, long before the wait time.
          {{"-p", "test", "-w", "1h"},
           {phaseAt(0s, 1), failingAt(15s, "connection reset")},
           waiting("1h0m0s", "Rampup", "Test") + refreshedPhase("10s", "Rampup", "Test") +
               "FAILED\nError checking phase for deployment (web): connection reset\n",
           1,
           "web@0s web@10s web@20s "},
      });
}

// The current status appears in its display form and the wanted one as typed, hence "rolled back"
// beside "rolled_back". Unlike the phase line, this one ends with an empty line.
std::string refreshedStatus(const std::string& after, const std::string& current, const std::string& wanted) {
  return "Refreshed deployment after " + after + ": current status = " + current +
         ", status to wait for = " + wanted + "\n\n";
}

// Without -w the status is compared once, and a mismatch gives the FAILED line and status 1; with
// -w the command polls as for phases. An empty -w counts as no wait here, while check-phase
// rejects it. Without -s there is nothing to compare, so even FAILED exits with 0. The first
// status is printed under -q too.
TEST_F(CheckCommands, CheckStatus) {
  // In the 25s row the polls at 10s and 20s run, but the next is due at 30s, so the timer is the
  // earlier deadline and ends the wait.
  check("check-status",
        {
            {{}, {statusAt(0s, "PAUSED")}, "paused\n", 0, "web@0s "},
            {{"-w", "1m"}, {statusAt(0s, "FAILED")}, "failed\n", 0, "web@0s "},
            {{"-s", "in_progress"}, {statusAt(0s, "IN_PROGRESS")}, "in_progress\n", 0, "web@0s "},
            {{"-s", "completed"},
             {statusAt(0s, "IN_PROGRESS")},
             "in_progress\nFAILED: in_progress\n",
             1,
             "web@0s "},
            {{"-s", "completed", "-q"}, {statusAt(0s, "COMPLETED")}, "completed\n", 0, "web@0s "},
            {{"-q", "-s", "paused", "-w", ""},
             {statusAt(0s, "ABORTING")},
             "rolling back\nFAILED: rolling back\n",
             1,
             "web@0s "},
            // Every form users are offered agrees with what the service reports.
            {{"-s", "rolled_back"}, {statusAt(0s, "ABORTED")}, "rolled back\n", 0, "web@0s "},
            {{"-s", "rolled back"}, {statusAt(0s, "aborted")}, "rolled back\n", 0, "web@0s "},
            {{"-s", "rolling_back"}, {statusAt(0s, "ABORTING")}, "rolling back\n", 0, "web@0s "},
            {{"-s", "rolling back"},
             {statusAt(0s, "ABORTED")},
             "rolled back\nFAILED: rolled back\n",
             1,
             "web@0s "},
            {{"--status", "in_progress"}, {statusAt(0s, "In_Progress")}, "in_progress\n", 0, "web@0s "},
            {{"-s", "rolled_back", "-w", "1m"},
             {statusAt(0s, "ABORTING"), statusAt(15s, "ABORTED")},
             "rolling back\n" + refreshedStatus("10s", "rolling back", "rolled_back") +
                 refreshedStatus("20s", "rolled back", "rolled_back") +
                 "Reached expected status (rolled back) for deployment (web)\n",
             0,
             "web@0s web@10s web@20s "},
            {{"-s", "paused", "-q", "-w", "1m"},
             {statusAt(0s, "IN_PROGRESS"), statusAt(5s, "PAUSED")},
             "in_progress\n",
             0,
             "web@0s web@10s "},
            {{"-s", "completed", "-w", "25s"},
             {statusAt(0s, "IN_PROGRESS")},
             "in_progress\n" + refreshedStatus("10s", "in_progress", "completed") +
                 refreshedStatus("20s", "in_progress", "completed") +
                 "Error waiting for deployment (d-1) in status (in_progress) to reach status (completed), "
                 "timeout of "
                 "25s reached\n\n",
             1,
             "web@0s web@10s web@20s "},
            {{"-s", "completed", "-w", "0s"},
             {statusAt(0s, "PAUSED")},
             "paused\nError waiting for deployment (d-1) in status (paused) to reach status (completed), "
             "timeout of "
             "0 reached\n\n",
             1,
             "web@0s "},
            {{"-s", "Paused"},
             {statusAt(0s, "PAUSED")},
             "Error checking status for deployment (web): status must be one of (in_progress, paused, "
             "completed, "
             "rolling_back, rolled_back, failed)\n\n",
             1,
             ""},
            {{"-s", "paused"},
             {failingAt(0s, "the service is away\n")},
             "FAILED\nthe service is away\n\n",
             1,
             "web@0s "},
            {{"-s", "completed", "-q", "-w", "1h"},
             {statusAt(0s, "IN_PROGRESS"), failingAt(25s, "connection reset")},
             "in_progress\nFAILED\nError checking status for deployment (web): connection reset\n",
             1,
             "web@0s web@10s web@20s web@30s "},
        });
}

// Calls run directly, so the empty output and fetch fields of these rows are never compared; the
// trace adds other text, and the tests only search for the line they need.
TEST_F(CheckCommands, TheTraceNamesWhatWasReached) {
  const ChildResult phase = run(
      "check-phase", {{"-p", "test", "-q"}, {phaseAt(0s, 1), phaseAt(5s, 2)}, "", 0, ""}, {"CF_TRACE=true"});
  EXPECT_EQ(phase.status, 0);
  // The phase is traced by its display name even under -q, where a successful wait otherwise
  // prints nothing.
  EXPECT_NE(phase.out.find("\nphase reached: Test\n\n"), std::string::npos) << phase.out;
  const ChildResult status = run("check-status",
                                 {{"-s", "rolled_back", "-q", "-w", "1m"},
                                  {statusAt(0s, "ABORTING"), statusAt(5s, "ABORTED")},
                                  "",
                                  0,
                                  ""},
                                 {"CF_TRACE=true"});
  EXPECT_EQ(status.status, 0);
  // The status is traced in the service's own word, ABORTED, and not in the "rolled back" shown to
  // users.
  EXPECT_NE(status.out.find("\nstatus reached: ABORTED\n\n"), std::string::npos) << status.out;
}

}  // namespace
}  // namespace korvane
