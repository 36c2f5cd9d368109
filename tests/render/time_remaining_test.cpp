// Compact durations and the list's time-remaining cell.
#include <gtest/gtest.h>

#include "render/time_remaining.h"
#include "ui/color.h"

namespace korvane::render {
namespace {

using namespace std::chrono_literals;

// Colour is a switch outside the test object, so it is forced off for plain expected texts and put
// back in TearDown, which gtest runs even after a failed assertion in the test body.
class ColourOff : public ::testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabledForTesting(false); }
  void TearDown() override { ui::resetColorSwitchForTesting(); }
};

// The unit is chosen before rounding. That is why 59.5 s gives "60s" and 59 min 40 s gives "60m"
// instead of moving up a unit, and why 23 h 59 min is "24.0h" while a full 24 h drops the decimal.
TEST(FormatTimeRemaining, PicksTheUnitOnTheMagnitudeAndRoundsLikePrintf) {
  const struct {
    Duration d;
    const char* text;
  } cases[] = {
      {0s, "0s"},
      {45s, "45s"},
      {500ms, "0s"},     // half to even
      {1500ms, "2s"},    // half to even
      {2500ms, "2s"},    // half to even
      {59500ms, "60s"},  // half to even, and still below one minute
      {59600ms, "60s"},
      {60s, "1m"},
      {90s, "2m"},   // 1.5 to even
      {150s, "2m"},  // 2.5 to even
      {900s, "15m"},
      {59min + 40s, "60m"},
      {60min, "1.0h"},
      {90min, "1.5h"},
      {23h + 59min, "24.0h"},  // 23.98 rounds up to the tenth
      {23h + 57min, "23.9h"},
      {24h, "24h"},
      {36h, "36h"},
      {-90s, "-2m"},
      {-45s, "-45s"},
      {-400ms, "-0s"},  // the sign is kept even when the figure rounds to zero
      {-2h, "-2.0h"},
      {-48h, "-48h"},
      {Duration::max(), "2562048h"},
      {Duration::min(), "-2562048h"},
  };
  // The two extreme rows guard the sign handling: the smallest 64-bit count has no positive
  // counterpart, so simply negating it would overflow.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimeRemaining(c.d), c.text) << c.d.count() << "ns";
  }
}

const time::Instant kNow = *time::parseRfc3339("2016-03-01T12:00:00Z");

// Builds five phases whose ids equal their positions. With current 2, phases 0 and 1 are
// completed, 2 has a start but no completion time, and 3 and 4 have no times. The start is passed
// as text so that a test can hand in something unparsable; the duration is in seconds, 900 being
// 15 minutes.
model::DeploySummary runningIn(model::Phase current, std::string startTime, model::PhaseDuration desired) {
  model::DeploySummary summary;
  summary.Status = "IN_PROGRESS";
  summary.CurrentPhase = current;
  for (std::int64_t id = 0; id <= 4; ++id) {
    model::PhaseSummary phase;
    phase.Id = id;
    if (id < current.value) {
      phase.StartTime = "2016-03-01T10:00:00Z";
      phase.CompletionTime = "2016-03-01T10:30:00Z";
    }
    if (id == current.value) {
      phase.StartTime = startTime;
      phase.DesiredDuration = desired;
    }
    summary.Phases.push_back(phase);
  }
  return summary;
}

using TimeRemainingMessage = ColourOff;

TEST_F(TimeRemainingMessage, FollowsTheTableInOrder) {
  const auto withStatus = [](model::DeploySummary s, const char* status) {
    s.Status = status;
    return s;
  };
  // The unparsable start proves the order of the checks: a completion time settles the answer
  // before the start is read.
  const auto completedCurrent = [] {
    auto s = runningIn(model::PhaseTest, "garbage", 900);
    s.Phases[2].CompletionTime = "2016-03-01T11:59:00Z";
    return s;
  };
  // Position 2 still holds a usable start and duration, so a lookup by position would answer "5m";
  // the expected "error" shows that the countdown goes by id.
  const auto withoutCurrentEntry = [] {
    auto s = runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900);
    s.Phases[2].Id = 7;  // position 2 is there, but no entry has the id 2
    return s;
  };
  // The list keeps its ids 0 to 4 while the current phase points outside it, at 5 or -1. Both must
  // end in "error" and not in an index out of range.
  const auto shortList = [](std::int64_t phase) {
    auto s = runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900);
    s.CurrentPhase = phase;
    return s;
  };
  // The remaining time is start plus duration minus kNow: 11:50 plus 900 s is 12:05, which leaves
  // 5m at 12:00. Past the end, both limits belong to the milder text: exactly 60 s is still
  // "finishing" and exactly one hour still "overdue". Status is matched by case, so "completed" in
  // small letters keeps counting.
  const struct {
    const char* name;
    model::DeploySummary summary;
    const char* text;
  } cases[] = {
      {"initial, whatever the times", runningIn(model::PhaseInitial, "garbage", 0), ""},
      {"completed", withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "COMPLETED"), ""},
      {"failed", withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "FAILED"), ""},
      {"rolling back", withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "ABORTING"), ""},
      {"rolled back", withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "ABORTED"), ""},
      {"finished test is exact",
       withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "completed"), "5m"},
      {"paused still counts", withStatus(runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "PAUSED"),
       "5m"},
      {"current phase complete, read by position", completedCurrent(), "complete"},
      {"10 of 15 minutes", runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900), "5m"},
      {"30 of 120 minutes", runningIn(model::PhaseRampup, "2016-03-01T11:30:00Z", 7200), "1.5h"},
      {"start with offset and fraction", runningIn(model::PhaseTest, "2016-03-01T12:50:00.5+01:00", 900),
       "5m"},
      {"exactly at the planned end", runningIn(model::PhaseTest, "2016-03-01T11:45:00Z", 900), "0s"},
      {"30 s past", runningIn(model::PhaseTest, "2016-03-01T11:44:30Z", 900), "finishing"},
      {"exactly 60 s past", runningIn(model::PhaseTest, "2016-03-01T11:44:00Z", 900), "finishing"},
      {"just over 60 s past", runningIn(model::PhaseTest, "2016-03-01T11:43:59.999Z", 900), "overdue"},
      {"10 minutes past", runningIn(model::PhaseTest, "2016-03-01T11:35:00Z", 900), "overdue"},
      {"exactly an hour past", runningIn(model::PhaseTest, "2016-03-01T10:45:00Z", 900), "overdue"},
      {"2 hours past", runningIn(model::PhaseTest, "2016-03-01T09:45:00Z", 900), "long past"},
      {"start not a time", runningIn(model::PhaseTest, "11:50", 900), "error"},
      {"start missing", runningIn(model::PhaseTest, "", 900), "error"},
      {"no entry with the current id", withoutCurrentEntry(), "error"},
      {"current phase past the list", shortList(5), "error"},
      {"negative current phase", shortList(-1), "error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetTimeRemainingMessage2(c.summary, kNow), c.text) << c.name;
  }
}

// This needs colour on, so it stays outside the fixture and resets the switch itself. "overdue"
// carries no colour codes even then.
TEST(TimeRemainingMessageColour, CompleteIsGreenAndLongPastMagenta) {
  ui::setColorEnabledForTesting(true);
  auto done = runningIn(model::PhaseTest, "2016-03-01T11:50:00Z", 900);
  done.Phases[2].CompletionTime = "2016-03-01T11:55:00Z";
  EXPECT_EQ(GetTimeRemainingMessage2(done, kNow), "\x1b[1;32mcomplete\x1b[0m");
  EXPECT_EQ(GetTimeRemainingMessage2(runningIn(model::PhaseTest, "2016-03-01T09:00:00Z", 900), kNow),
            "\x1b[1;35mlong past\x1b[0m");
  EXPECT_EQ(GetTimeRemainingMessage2(runningIn(model::PhaseTest, "2016-03-01T11:35:00Z", 900), kNow),
            "overdue");
  ui::resetColorSwitchForTesting();
}

TEST(TimeRemaining, FindsTheCurrentPhaseByIdAndCountsFromItsStart) {
  auto summary = runningIn(model::PhaseRampdown, "2016-03-01T11:59:30Z", 60);
  // After the swap the entry with id 3 is at index 0 and index 3 holds a completed phase. Its
  // start of 11:59:30 plus 60 s ends at 12:00:30, hence the 30 s expected below.
  std::swap(summary.Phases[0], summary.Phases[3]);  // out of order: found by id, not position
  const auto current = GetCurrentPhaseSummary(summary);
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(current.value.Id, model::PhaseRampdown);
  const auto remaining = GetTimeRemaining(summary, kNow);
  ASSERT_TRUE(remaining.ok());
  EXPECT_EQ(remaining.value, 30s);

  // Dropping the last entry removes the one the new current phase refers to, so the lookup fails
  // and the remaining time must pass that failure on.
  summary.CurrentPhase = model::PhaseFinal;
  summary.Phases.pop_back();
  EXPECT_FALSE(GetCurrentPhaseSummary(summary).ok());
  EXPECT_FALSE(GetTimeRemaining(summary, kNow).ok());
}

}  // namespace
}  // namespace korvane::render
