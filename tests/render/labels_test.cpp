// Status words, phase and group labels, sizes and the progress of one phase.
#include <gtest/gtest.h>

#include "render/labels.h"
#include "render/phases_in_test.h"
#include "ui/color.h"

namespace korvane::render {
namespace {

// Colour is on for all these tests, so the expected texts hold the escape sequences around
// coloured words.
class Labels : public ::testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabledForTesting(true); }
  void TearDown() override { ui::resetColorSwitchForTesting(); }
};

TEST_F(Labels, StatusWordRenamesLegacyStatesAndColoursTwo) {
  // Case does not matter for the status word, and a state without a special text is just put in
  // lower case. Control characters from the service come out as visible escapes, while the colour
  // sequences stay real.
  const struct {
    const char* status;
    const char* text;
  } cases[] = {
      {"FAILED", "\x1b[1;31mfailed\x1b[0m"},
      {"Failed", "\x1b[1;31mfailed\x1b[0m"},
      {"failed", "\x1b[1;31mfailed\x1b[0m"},
      {"PAUSED", "\x1b[1;35mpaused\x1b[0m"},
      {"ABORTING", "rolling back"},
      {"aborted", "rolled back"},
      {"IN_PROGRESS", "in_progress"},
      {"COMPLETED", "completed"},
      {"NEW_STATE", "new_state"},
      {"", ""},
      {"BAD\x1b]0;owned\x07", "bad\\x1b]0;owned\\x07"},
  };
  // One table serves both functions, so a deployment and its summary must show a status alike.
  for (const auto& c : cases) {
    model::Deployment deployment;
    deployment.Status = c.status;
    model::DeploySummary summary;
    summary.Status = c.status;
    EXPECT_EQ(ColoredDeploymentStatus(deployment), c.text) << c.status;
    EXPECT_EQ(ColoredDeploySummaryStatus(summary), c.text) << c.status;
  }
}

TEST_F(Labels, PhaseNamesAndThePhaseOfActiveDeploymentsOnly) {
  EXPECT_EQ(PhaseTypeLabel(model::PhaseInitial), "initial");
  EXPECT_EQ(PhaseTypeLabel(model::PhaseRampdown), "rampdown");
  EXPECT_EQ(PhaseTypeLabel(model::PhaseFinal), "final");
  // A number outside the named phases is shown as its digits.
  EXPECT_EQ(PhaseTypeLabel(5), "5");
  EXPECT_EQ(PhaseTypeLabel(-1), "-1");

  // The phase stays at Test, so the status alone decides whether a label appears. Unlike the
  // status word, this comparison is exact: "IN_PROGRESS" gives "test" but "in_progress" gives an
  // empty label.
  const struct {
    const char* status;
    const char* label;
  } cases[] = {
      {"IN_PROGRESS", "test"}, {"PAUSED", "test"}, {"ABORTING", "test"}, {"COMPLETED", ""},
      {"ABORTED", ""},         {"FAILED", ""},     {"in_progress", ""},  {"Paused", ""},
  };
  for (const auto& c : cases) {
    model::DeploySummary summary;
    summary.Status = c.status;
    summary.CurrentPhase = model::PhaseTest;
    EXPECT_EQ(PhaseLabel(summary), c.label) << c.status;
  }
}

TEST_F(Labels, GroupLabelSizeAndBackEnd) {
  model::Deployment deployment;
  deployment.Backends.Type = "CF";
  model::Group group;
  group.Label = "web-blue";
  group.CurrentSize = 3;
  EXPECT_EQ(DeploymentGroupLabel(group, deployment), "\x1b[1;36mweb-blue\x1b[0m cf");
  EXPECT_EQ(SizeIndicator(group), "(3)");

  model::DeploySummary summary;
  // The back end type is put in lower case, which also reaches the J of the escaped sequence. The
  // group label keeps its case, so its H stays.
  summary.Backends.Type = "Kube\x1b[2J";
  model::GroupSummary groupSummary;
  groupSummary.Label = "wëb-\xe7\xb7\x91\x1b[H";
  groupSummary.CurrentSize = -2;
  // The function appends to the string it is given, so an empty one leaves just the label to
  // compare.
  std::string summaryLabel;
  AppendDeploySummaryGroupLabel(summaryLabel, groupSummary, summary);
  EXPECT_EQ(summaryLabel, "\x1b[1;36mwëb-\xe7\xb7\x91\\x1b[H\x1b[0m kube\\x1b[2j");
  EXPECT_EQ(SummarySizeIndicator(groupSummary), "(-2)");
  EXPECT_EQ(BackendTypeLabel({}), "");
}

// Ten minutes after Test began, which makes the running phase 600 of 900 seconds.
const time::Instant kNow = *time::parseRfc3339("2016-03-01T12:00:00Z");

// Phases 0 and 1 done, phase 2 (Test) running for ten minutes of fifteen, 3 and 4 to come.
model::Deployment inTest() {
  model::Deployment deployment;
  deployment.CurrentPhase = model::PhaseTest;
  deployment.Phases = phasesInTest();
  return deployment;
}

TEST_F(Labels, PhaseStatusIndicatorTestsInOrder) {
  // Each case changes its own copy, so the phases of one never leak into another.
  const auto with = [](auto change) {
    auto deployment = inTest();
    change(deployment);
    return deployment;
  };
  using D = model::Deployment;
  // Percentages are cut, not rounded, and stop at 99: a start at 11:45:00.01 gives 899.99 of 900
  // seconds, 99%, and one at 10:00 gives 800 percent, also shown as 99%. The start in year 1
  // guards the arithmetic, since a 64-bit count of nanoseconds covers only about 292 years. A
  // phase before the current one that lacks a completion time counts as running: phase 1 has used
  // 3595 of 300 seconds.
  const struct {
    const char* name;
    model::Phase phase;
    model::Deployment deployment;
    const char* text;
  } cases[] = {
      {"completed phase", 1, inTest(), "completed in 5m"},
      {"completed, whatever the current phase", 1, with([](D& d) { d.CurrentPhase = 0; }), "completed in 5m"},
      {"running", 2, inTest(), "66% of 15m"},
      {"phase to come shows its plan", 3, inTest(), "5m"},
      {"plan of a phase to come even without a start", 3,
       with([](D& d) { d.Phases[3].DesiredDuration = 5400; }), "1.5h"},
      {"overrun stays at 99%", 2, with([](D& d) { d.Phases[2].StartTime = "2016-03-01T10:00:00Z"; }),
       "99% of 15m"},
      {"just under the plan", 2, with([](D& d) { d.Phases[2].StartTime = "2016-03-01T11:45:00.01Z"; }),
       "99% of 15m"},
      {"overrun by years still 99%", 2, with([](D& d) { d.Phases[2].StartTime = "1970-01-01T00:00:00Z"; }),
       "99% of 15m"},
      {"overrun by millennia still 99%", 2,
       with([](D& d) { d.Phases[2].StartTime = "0001-01-01T00:00:00Z"; }), "99% of 15m"},
      {"start in the future", 2, with([](D& d) { d.Phases[2].StartTime = "2016-03-01T12:00:05Z"; }),
       "starting"},
      {"start exactly now", 2, with([](D& d) { d.Phases[2].StartTime = "2016-03-01T12:00:00Z"; }),
       "starting"},
      {"future start before no plan", 2, with([](D& d) {
         // Both faults are set at once to fix the order of the tests: the future start is looked
         // at before the missing plan, so the answer is "starting" and not "unknown".
         d.Phases[2].StartTime = "2016-03-01T12:00:05Z";
         d.Phases[2].DesiredDuration = 0;
       }),
       "starting"},
      {"no plan", 2, with([](D& d) { d.Phases[2].DesiredDuration = 0; }), "unknown"},
      {"negative plan", 2, with([](D& d) { d.Phases[2].DesiredDuration = -5; }), "unknown"},
      {"earlier phase without completion", 1, with([](D& d) { d.Phases[1].CompletionTime = ""; }),
       "99% of 5m"},
      {"start missing", 2, with([](D& d) { d.Phases[2].StartTime = ""; }), "unknown"},
      {"start not a time", 2, with([](D& d) { d.Phases[2].StartTime = "yesterday"; }), "unknown"},
      {"completion not a time", 1, with([](D& d) { d.Phases[1].CompletionTime = "later"; }), "unknown"},
      {"completed without a start", 1, with([](D& d) { d.Phases[1].StartTime = ""; }), "unknown"},
      {"only three entries, asked for Final", 4, with([](D& d) { d.Phases.resize(3); }), "No phase Final"},
      {"number past the names", 7, inTest(), "No phase 7"},
      {"negative number", -1, inTest(), "No phase -1"},
  };
  // The phase is passed apart from the deployment, so a case can ask for one that the list lacks.
  // With three entries left, phase 4 is reported by its name, Final; 7 and -1 have no name and
  // appear as numbers.
  for (const auto& c : cases) {
    EXPECT_EQ(PhaseStatusIndicator(c.phase, c.deployment, kNow), c.text) << c.name;
  }
}

}  // namespace
}  // namespace korvane::render
