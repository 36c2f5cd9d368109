// The detailed view of one deployment, line by line.
#include <gtest/gtest.h>

#include "render/deployment_view.h"
#include "render/phases_in_test.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane::render {
namespace {

// A fixed "now" keeps the progress texts stable. Test began at 11:50, so 600 of its 900 seconds
// have passed: 66.67 percent, cut to 66%.
const time::Instant kNow = *time::parseRfc3339("2016-03-01T12:00:00Z");

// AutoTransition is left unset, which the view shows as a manual transition.
model::Deployment manualInTest() {
  model::Deployment d;
  d.Id = "4f1c9a2e-77b0-4c1e-9f00-2b6d8e3a5c11";
  d.Label = "my-label";
  d.Space = "dev";
  d.Routes = {"web.example.com", "www.example.com"};
  d.CurrentPhase = model::PhaseTest;
  d.Status = "IN_PROGRESS";
  d.Algorithm = "rorb";
  d.Backends.Type = "CF";
  // The view prints the fifth value as the group's size, 2 here and 3 for the successor, and not
  // the fourth.
  d.GroupA = {"guid-a", "", "web-v1", 4, 2, true};
  d.GroupB = {"guid-b", "", "web-v2", 0, 3, true};
  d.Phases = phasesInTest();
  return d;
}

// The colour switch is shared by the whole process. TearDown resets it even after a failed check,
// so one test's choice does not reach the next.
class DeploymentView : public ::testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabledForTesting(false); }
  void TearDown() override { ui::resetColorSwitchForTesting(); }

  std::string dump(const model::Deployment& d) {
    // The sink only appends, so text from an earlier case has to go first.
    out.clear();
    DumpDeployment2(ui, d, kNow);
    return out;
  }

  // Declared before ui because the sink writes into it: members are destroyed in reverse order, so
  // the string outlives its writer.
  std::string out;
  ui::UI ui{[this](std::string_view text) { out.append(text); }};
};

const char* const kManualInTest =
    "label: my-label\n"
    "space: dev\n"
    "routes: web.example.com,www.example.com\n"
    "phase: test\n"
    "start group: web-v1 cf (2)\n"
    "successor group: web-v2 cf (3)\n"
    "algorithm: rorb\n"
    "deployment id: 4f1c9a2e-77b0-4c1e-9f00-2b6d8e3a5c11\n"
    "transition type: manual\n"
    "rampup duration: completed in 5m\n"
    "test duration: 66% of 15m\n"
    "rampdown duration: 5m\n"
    "status: in_progress\n"
    "status messages: <none>\n";

TEST_F(DeploymentView, WritesEveryLineInOrder) {
  EXPECT_EQ(dump(manualInTest()), kManualInTest);
}

TEST_F(DeploymentView, OptionalLinesAndEmptyValues) {
  // Each case changes one thing and names the lines that change.
  const auto with = [](auto change) {
    // A fresh copy for each case, so that changes never add up.
    auto d = manualInTest();
    change(d);
    return d;
  };
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    // Replaces the first match only. If the text is not found, replace throws std::out_of_range,
    // so an expectation that no longer fits the base text fails loudly.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  using D = model::Deployment;
  const std::string all = kManualInTest;
  // An empty algorithm reads as rb, and an empty route list keeps its line. Cutting the phases to
  // two leaves 0 and 1, so rampup still reads as completed while test and rampdown report a
  // missing phase.
  const struct {
    const char* name;
    model::Deployment deployment;
    std::string text;
  } cases[] = {
      {"description after the label", with([](D& d) { d.Description = "nightly"; }),
       replaced(all, "space:", "description: nightly\nspace:")},
      {"automatic transition has no line", with([](D& d) { d.AutoTransition = true; }),
       replaced(all, "transition type: manual\n", "")},
      {"no routes", with([](D& d) { d.Routes.clear(); }),
       replaced(all, "routes: web.example.com,www.example.com\n", "routes: \n")},
      {"empty algorithm", with([](D& d) { d.Algorithm.clear(); }),
       replaced(all, "algorithm: rorb", "algorithm: rb")},
      {"status messages", with([](D& d) {
         // Messages start on the line after their label, and their leading spaces are kept.
         d.StatusMessages = {"one", "  two", "three"};
       }),
       replaced(all, "status messages: <none>\n", "status messages:\none\n  two\nthree\n")},
      {"rolled back", with([](D& d) { d.Status = "ABORTED"; }),
       replaced(all, "status: in_progress", "status: rolled back")},
      {"phase list too short", with([](D& d) { d.Phases.resize(2); }),
       replaced(replaced(all, "test duration: 66% of 15m", "test duration: No phase Test"),
                "rampdown duration: 5m", "rampdown duration: No phase Rampdown")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dump(c.deployment), c.text) << c.name;
  }
}

TEST_F(DeploymentView, ColoursLabelsAndEscapesServiceControls) {
  ui::setColorEnabledForTesting(true);
  auto d = manualInTest();
  d.Label = "evil\x1b]0;pwned\x07";
  d.Space =
      "d\xc2\x9b"
      "2Jev";
  d.Routes = {"a\rb"};
  d.Algorithm = "rb\x7f";
  // A line feed inside a value is escaped so that it cannot start a line of its own; the tab in
  // the description stays.
  d.Id = "id\n";
  d.Description = "日本\tlabel";
  d.StatusMessages = {"step 1\x1b[2K", "naïve"};
  d.Status = "PAUSED";
  const std::string text = dump(d);
  // Builds a coloured label with its trailing space. The status messages label is spelled out
  // below because a line feed follows it directly.
  const auto h = [](const char* label) { return std::string("\x1b[1;38m") + label + "\x1b[0m "; };
  EXPECT_EQ(text, h("label:") + "evil\\x1b]0;pwned\\x07\n" + h("description:") + "日本\tlabel\n" +
                      h("space:") + "d\\u009b2Jev\n" + h("routes:") + "a\\x0db\n" + h("phase:") + "test\n" +
                      h("start group:") + "\x1b[1;36mweb-v1\x1b[0m cf (2)\n" + h("successor group:") +
                      "\x1b[1;36mweb-v2\x1b[0m cf (3)\n" + h("algorithm:") + "rb\\x7f\n" +
                      h("deployment id:") + "id\\x0a\n" + h("transition type:") + "manual\n" +
                      h("rampup duration:") + "completed in 5m\n" + h("test duration:") + "66% of 15m\n" +
                      h("rampdown duration:") + "5m\n" + h("status:") + "\x1b[1;35mpaused\x1b[0m\n" +
                      "\x1b[1;38mstatus messages:\x1b[0m\n" + "step 1\\x1b[2K\nnaïve\n");
}

}  // namespace
}  // namespace korvane::render
