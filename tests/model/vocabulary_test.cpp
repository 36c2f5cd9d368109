/*
 * Fixes the words used for phases, statuses, algorithms and steps: how values print, which texts
 * parse and what a refusal says. The parsers return a value together with an error, and the tests
 * look at both, because a failed parse still carries a value: number 0 for a phase, "unknown" for
 * a status or algorithm. The lists of allowed values are compared in order, and each allowed
 * status is also fed back through ParseStatus.
 */
#include <gtest/gtest.h>

#include "model/algorithm.h"
#include "model/phase.h"
#include "model/records.h"
#include "model/status.h"
#include "model/step.h"

namespace korvane::model {
namespace {

std::string errorText(const MaybeError& err) {
  return err ? err->text() : "<none>";
}

TEST(Phase, NamesOrderAndUnknownValues) {
  EXPECT_EQ(PhaseInitial.String(), "Initial");
  EXPECT_EQ(PhaseFinal.String(), "Final");
  // A phase the service may add later prints as its number and never reads outside the table.
  EXPECT_EQ(Phase(5).String(), "5");
  EXPECT_EQ(Phase(-1).String(), "-1");
  // The lowest int64 has no positive counterpart, so printing it by negating first would overflow.
  EXPECT_EQ(Phase(INT64_MIN).String(), "-9223372036854775808");
  EXPECT_TRUE(PhaseRampup.Before(PhaseTest));
  EXPECT_FALSE(PhaseTest.Before(PhaseTest));
  EXPECT_FALSE(PhaseFinal.Before(PhaseRampdown));
  EXPECT_TRUE(PhaseTest.Equal(PhaseTest));
  EXPECT_FALSE(PhaseTest.Equal(PhaseFinal));
}

TEST(Phase, ParseAcceptsTheNameWithItsFirstLetterInEitherCase) {
  const std::string expected = "expected to be one of (Initial, Rampup, Test, Rampdown, Final)";
  struct Case {
    const char* text;
    // Failed rows expect 0, the same number "initial" parses to, so a caller has to look at err to
    // tell a refusal from the Initial phase.
    std::int64_t value;
    bool ok;
  };
  const Case cases[] = {
      {"test", 2, true},     {"Test", 2, true},   {"final", 4, true},  {"initial", 0, true},
      {"rampdown", 3, true}, {"Rampup", 1, true}, {"tEST", 0, false},  {"TEST", 0, false},
      {"rampUp", 0, false},  {"", 0, false},      {"test ", 0, false}, {"tes", 0, false},
  };
  for (const auto& c : cases) {
    const auto parsed = ParsePhase(c.text);
    EXPECT_EQ(parsed.value.value, c.value) << c.text;
    if (c.ok) {
      EXPECT_FALSE(parsed.err) << c.text;
    } else {
      EXPECT_EQ(errorText(parsed.err),
                "Could not parse phase string (" + std::string(c.text) + "), " + expected);
    }
  }
  // "initial" parses, and the error message lists it, but it is not among the values offered here.
  EXPECT_EQ(phaseValuesAllowed(), (std::vector<std::string>{"rampup", "test", "rampdown", "final"}));
}

TEST(Status, UserFormOfTheServiceStatus) {
  // Case is ignored and the two abort statuses get their own words; other values, even unknown
  // ones, are just lower-cased, so NEW_STATUS gives new_status.
  const std::pair<const char*, const char*> cases[] = {
      {"ABORTED", "rolled back"},     {"aborting", "rolling back"}, {"Paused", "paused"},
      {"IN_PROGRESS", "in_progress"}, {"NEW_STATUS", "new_status"}, {"", ""},
  };
  for (const auto& [service, user] : cases) {
    Deployment d;
    d.Status = service;
    EXPECT_EQ(DeploymentStatus(d), user) << service;
  }
}

TEST(Status, ParseAcceptsEveryFormUsersAreShown) {
  const std::pair<const char*, const char*> accepted[] = {
      {"", ""},
      {"rolling back", "ABORTING"},
      {"rolled back", "ABORTED"},
      {"in_progress", "IN_PROGRESS"},
      {"failed", "FAILED"},
      {"paused", "PAUSED"},
      {"completed", "COMPLETED"},
  };
  for (const auto& [user, service] : accepted) {
    const auto parsed = ParseStatus(user);
    EXPECT_FALSE(parsed.err) << user;
    EXPECT_EQ(parsed.value, service) << user;
  }
  // Every value of the allowed-values list must parse, including the underscore forms.
  for (const auto& user : statusValuesAllowed()) {
    EXPECT_FALSE(ParseStatus(user).err) << user;
  }
  EXPECT_EQ(ParseStatus("rolled_back").value, "ABORTED");
  EXPECT_EQ(ParseStatus("rolling_back").value, "ABORTING");
  // Unlike DeploymentStatus, parsing is case-sensitive. It also refuses the service's own word
  // "aborted", for which users write "rolled back", and a doubled space.
  for (const char* bad : {"Paused", "PAUSED", "aborted", "rolled  back", "unknown"}) {
    const auto parsed = ParseStatus(bad);
    EXPECT_TRUE(parsed.err) << bad;
    EXPECT_EQ(parsed.value, "unknown") << bad;
  }
  EXPECT_EQ(statusValuesAllowed(), (std::vector<std::string>{"in_progress", "paused", "completed",
                                                             "rolling_back", "rolled_back", "failed"}));
}

TEST(Algorithm, ParseIsExact) {
  EXPECT_EQ(ParseAlgorithm("rorb").value, "rorb");
  EXPECT_EQ(ParseAlgorithm("rb").value, "rb");
  const auto bad = ParseAlgorithm("RB");
  EXPECT_EQ(bad.value, "unknown");
  EXPECT_EQ(errorText(bad.err), "Could not parse algorithm string (RB), expected to be one of (rb, rorb)");
}

TEST(Step, NewCmdStepChecksTheDirectionAndTheFinalPhase) {
  const auto ok = NewCmdStep(PhaseRampdown, PhaseFinal, StepFastForward);
  EXPECT_FALSE(ok.err);
  EXPECT_EQ(ok.value.FromPhase, PhaseRampdown);
  EXPECT_EQ(ok.value.ToPhase, PhaseFinal);
  EXPECT_EQ(ok.value.StepType, "fast-forward");
  // Phase(5) lies after Final (4), so the direction rule would let this pass; the refusal has to
  // come from the separate rule about the final phase.
  EXPECT_EQ(errorText(NewCmdStep(PhaseFinal, Phase(5), StepNormal).err),
            "Illegal step specification, cannot step from final phase");
  EXPECT_EQ(errorText(NewCmdStep(PhaseTest, PhaseTest, StepNormal).err),
            "Illegal step specification, ToPhase must be after FromPhase");
  EXPECT_EQ(errorText(NewCmdStep(PhaseTest, PhaseRampup, StepNormal).err),
            "Illegal step specification, ToPhase must be after FromPhase");
}

}  // namespace
}  // namespace korvane::model
