// korvane-list and korvane-show run through the host emulator against the local service, over a space
// whose deployments are running, paused, completed, rolled back and failed. The service starts from a
// state file, so ids, sizes and phase times are fixed; every phase time lies long in the past, so the
// texts that depend on the clock ("long past", "99% of ...") are the same on every run. A deployment
// created during the test shows the remaining time of a phase that has just started.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "json/writer.h"

namespace korvane::testing {
namespace {

// 2024-06-03T08:00:00Z: the phase times below are seconds after it.
constexpr long long kBase = 1717401600;

struct KeptPhase {
  double start = -1;  // seconds after kBase; negative: not set
  double completion = -1;
  int desired = 0;
};

struct KeptGroup {
  std::string label;
  int initial = 0, current = 0;
  bool mapped = false;
};

// A deployment as the service keeps it in its state file.
struct Kept {
  std::string id{}, label{}, description{}, status{};
  int phase = 0;
  bool autoTransition = true;
  std::string algorithm{};
  std::vector<std::string> routes{};
  KeptGroup a{}, b{};
  std::array<KeptPhase, 5> phases{};
  std::vector<std::string> messages{};
};

std::string jsonText(const std::string& s) {
  std::string out;
  json::appendQuoted(out, s);
  return out;
}

std::string jsonTexts(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const auto& item : items) out += (out.size() > 1 ? "," : "") + jsonText(item);
  return out + "]";
}

std::string nanos(double secondsAfterBase) {
  if (secondsAfterBase < 0) return "null";
  return std::to_string(kBase * 1000000000LL + static_cast<long long>(secondsAfterBase * 1e9));
}

std::string groupState(const KeptGroup& g, int n) {
  return R"({"guid":"group-guid-)" + std::to_string(n) + R"(","uri":)" +
         jsonText(g.label + ".apps.korvane.test") + R"(,"label":)" + jsonText(g.label) + R"(,"initial":)" +
         std::to_string(g.initial) + R"(,"current":)" + std::to_string(g.current) + R"(,"mapped":)" +
         (g.mapped ? "true" : "false") + "}";
}

// The state file of a service whose clock has moved every deployment on to where it is kept here.
std::string stateFile(const std::vector<Kept>& deployments) {
  std::string list;
  int sequence = 0;
  for (const Kept& d : deployments) {
    std::string phases;
    double last = 0;
    for (const KeptPhase& p : d.phases) {
      phases += std::string(phases.empty() ? "" : ",") + R"({"start":)" + nanos(p.start) +
                R"(,"completion":)" + nanos(p.completion) + R"(,"desired":)" + std::to_string(p.desired) +
                "}";
      last = std::max({last, p.start, p.completion});
    }
    const KeptPhase& current = d.phases[static_cast<std::size_t>(d.phase)];
    // The time the current phase has run: its planned length once done, else all the time since its
    // start (a paused phase counts no paused time, so one paused past its length had run that long).
    const double ran = current.completion >= 0 ? current.desired : 86400 - current.start;
    list += std::string(list.empty() ? "" : ",") + R"({"id":)" + jsonText(d.id) +
            R"(,"org_id":"org-guid-1","org":"dev-org","space_id":)" + jsonText(kSpaceGuid) +
            R"(,"space":"dev","label":)" + jsonText(d.label) + R"(,"description":)" +
            jsonText(d.description) + R"(,"backend":["nubivex-local","CF","local"],"autotransition":)" +
            (d.autoTransition ? "true" : "false") + R"(,"algorithm":)" + jsonText(d.algorithm) +
            R"(,"status":)" + jsonText(d.status) + R"(,"current_phase":)" + std::to_string(d.phase) +
            R"(,"routes":)" + jsonTexts(d.routes) + R"(,"group_A":)" + groupState(d.a, 2 * sequence) +
            R"(,"group_B":)" + groupState(d.b, 2 * sequence + 1) + R"(,"phases":[)" + phases +
            R"(],"messages":)" + jsonTexts(d.messages) + R"(,"phase_active_ns":)" +
            std::to_string(static_cast<long long>(ran * 1e9)) + R"(,"scaling_steps_done":0,"last_tick_ns":)" +
            nanos(last) + R"(,"abort_elapsed_ns":10000000000,"sequence":)" + std::to_string(sequence) + "}";
    ++sequence;
  }
  return R"({"service_time_ns":)" + nanos(86400) + R"(,"next_sequence":)" + std::to_string(sequence) +
         R"(,"deployments":[)" + list + "]}";
}

// Phase times: {start, completion, desired duration}, in seconds after kBase; -1 for a time not set.
const std::vector<Kept> kSpace = {
    {.id = "66a1f0c2d3e4b5a697881001",
     .label = "web",
     .status = "IN_PROGRESS",  // Rampup has run its time and waits for a step
     .phase = 1,
     .autoTransition = false,
     .algorithm = "rb",
     .routes = {"web.apps.korvane.test", "www.apps.korvane.test"},
     .a = {"web-v1", 3, 3, true},
     .b = {"web-v2", 0, 3, true},
     .phases = {{{0, 0, 0}, {60, 360, 300}, {-1, -1, 900}, {-1, -1, 300}, {-1, -1, 0}}},
     .messages = {"Phase Rampup started", "Phase Rampup completed; waiting for a step to Test"}},
    {.id = "66a1f0c2d3e4b5a697881002",
     .label = "api",
     .description = "nightly build",
     .status = "PAUSED",  // in Test, started long ago
     .phase = 2,
     .algorithm = "rorb",
     .routes = {"api.apps.korvane.test"},
     .a = {"api-v1", 4, 0, true},
     .b = {"api-v2", 0, 4, true},
     .phases = {{{100, 100, 0}, {100, 400, 300}, {400, -1, 1800}, {-1, -1, 600}, {-1, -1, 0}}},
     .messages = {"Phase Test started", "Paused in phase Test"}},
    {.id = "66a1f0c2d3e4b5a697881003",
     .label = "shop-日本",
     .status = "COMPLETED",
     .phase = 4,
     .algorithm = "rb",
     .routes = {"shop.apps.korvane.test"},
     .a = {"shop-v1", 3, 0, false},
     .b = {"shop-v2", 0, 3, true},
     .phases = {{{0, 0, 0}, {0, 300, 300}, {300, 1200, 900}, {1200, 1290.5, 90}, {1290.5, 1290.5, 0}}}},
    {.id = "66a1f0c2d3e4b5a697881004",
     .label = "cart",
     .status = "ABORTED",  // rolled back 45 s into Test
     .phase = 2,
     .autoTransition = false,
     .algorithm = "rorb",
     .routes = {"cart.apps.korvane.test"},
     .a = {"cart-v1", 3, 3, true},
     .b = {"cart-v2", 0, 0, false},
     .phases = {{{0, 0, 0}, {0, 300, 300}, {300, 345.25, 900}, {-1, -1, 300}, {-1, -1, 0}}},
     .messages = {"Rollback started in phase Test",
                  "Rollback completed: cart-v1 serves cart.apps.korvane.test again"}},
    {.id = "66a1f0c2d3e4b5a697881005",
     .label = "search\x1b[2J",  // texts with terminal controls: ESC, a C1 CSI, BEL
     .description = "canary \u009b1m build",
     .status = "FAILED",  // 20 s into Rampup
     .phase = 1,
     .algorithm = "rb",
     .a = {"search-v1", 3, 3, true},
     .b = {"search-v2", 0, 1, false},
     .phases = {{{0, 0, 0}, {0, 20, 300}, {-1, -1, 900}, {-1, -1, 300}, {-1, -1, 0}}},
     .messages = {"Instance 1 of search-v2 crashed\x1b]0;owned\x07"}},
};

// korvane-sim loading the space above from its state file.
class ListShow : public ::testing::Test {
 protected:
  static std::vector<std::string> stateArgs(const TempDir& dir) {
    dir.write("state.json", stateFile(kSpace));
    return {"--state", dir.file("state.json")};
  }

  TempDir stateDir_;
  SimProcess sim_{stateArgs(stateDir_)};
  PluginHost host_{sim_};
};

// The whole table, colours off: the first column is as wide as the escaped label, a wide character
// counts two, the phase and the time remaining are empty once a deployment has finished.
// clang-format off
const std::string kTable =
    "label           id                         status        start group        successor group    phase    time remaining   routes   \n"
    "web             66a1f0c2d3e4b5a697881001   in_progress   web-v1 cf (3)      web-v2 cf (3)      rampup   complete         web.apps.korvane.test,www.apps.korvane.test   \n"
    "api             66a1f0c2d3e4b5a697881002   paused        api-v1 cf (0)      api-v2 cf (4)      test     long past        api.apps.korvane.test   \n"
    "shop-日本       66a1f0c2d3e4b5a697881003   completed     shop-v1 cf (0)     shop-v2 cf (3)                               shop.apps.korvane.test   \n"
    "cart            66a1f0c2d3e4b5a697881004   rolled back   cart-v1 cf (3)     cart-v2 cf (0)                               cart.apps.korvane.test   \n"
    "search\\x1b[2J   66a1f0c2d3e4b5a697881005   failed        search-v1 cf (3)   search-v2 cf (1)                                \n";
// clang-format on

TEST_F(ListShow, ListPrintsEveryDeploymentOfTheSpaceInOneTable) {
  const ChildResult r = host_.run({"korvane-list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, indicator("list") + "OK\n\n" + kTable);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(takeServed(sim_), (std::vector<Served>{{"GET", kUpdates, "", 200}}));
}

std::string bold(int code, const std::string& text) {
  return "\x1b[1;" + std::to_string(code) + "m" + text + "\x1b[0m";
}

TEST_F(ListShow, ListInColour) {
  const ChildResult r = host_.run({"korvane-list"}, {"CF_COLOR=true"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto h = [](const std::string& s) { return bold(38, s); };
  const auto c = [](const std::string& s) { return bold(36, s); };  // first column, ids, group labels
  const std::string performing = "Performing korvane-list command in org " + c(kOrgName) + " / space " +
                                 c(kSpaceName) + " as " + c(kUserName) + "...\n";
  const std::string expected =
      performing + bold(32, "OK") + "\n\n" + h("label") + "           " + h("id") +
      "                         " + h("status") + "        " + h("start group") + "        " +
      h("successor group") + "    " + h("phase") + "    " + h("time remaining") + "   " + h("routes") +
      "   \n" + c("web") + "             " + c("66a1f0c2d3e4b5a697881001") + "   in_progress   " +
      c("web-v1") + " cf (3)      " + c("web-v2") + " cf (3)      rampup   " + bold(32, "complete") +
      "         web.apps.korvane.test,www.apps.korvane.test   \n" + c("api") + "             " +
      c("66a1f0c2d3e4b5a697881002") + "   " + bold(35, "paused") + "        " + c("api-v1") +
      " cf (0)      " + c("api-v2") + " cf (4)      test     " + bold(35, "long past") +
      "        api.apps.korvane.test   \n" + c("shop-日本") + "       " + c("66a1f0c2d3e4b5a697881003") +
      "   completed     " + c("shop-v1") + " cf (0)     " + c("shop-v2") +
      " cf (3)                               shop.apps.korvane.test   \n" + c("cart") + "            " +
      c("66a1f0c2d3e4b5a697881004") + "   rolled back   " + c("cart-v1") + " cf (3)     " + c("cart-v2") +
      " cf (0)                               cart.apps.korvane.test   \n" + c("search\\x1b[2J") + "   " +
      c("66a1f0c2d3e4b5a697881005") + "   " + bold(31, "failed") + "        " + c("search-v1") +
      " cf (3)   " + c("search-v2") + " cf (1)                                \n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(ListShow, QuietAndAllOptions) {
  const std::string ids =
      "66a1f0c2d3e4b5a697881001\n66a1f0c2d3e4b5a697881002\n66a1f0c2d3e4b5a697881003\n"
      "66a1f0c2d3e4b5a697881004\n66a1f0c2d3e4b5a697881005\n";
  // Without the completed deployment; the widths follow the rows that are left.
  // clang-format off
  const std::string withoutCompleted =
      "OK\n\n"
      "label           id                         status        start group        successor group    phase    time remaining   routes   \n"
      "web             66a1f0c2d3e4b5a697881001   in_progress   web-v1 cf (3)      web-v2 cf (3)      rampup   complete         web.apps.korvane.test,www.apps.korvane.test   \n"
      "api             66a1f0c2d3e4b5a697881002   paused        api-v1 cf (0)      api-v2 cf (4)      test     long past        api.apps.korvane.test   \n"
      "cart            66a1f0c2d3e4b5a697881004   rolled back   cart-v1 cf (3)     cart-v2 cf (0)                               cart.apps.korvane.test   \n"
      "search\\x1b[2J   66a1f0c2d3e4b5a697881005   failed        search-v1 cf (3)   search-v2 cf (1)                                \n";
  // clang-format on
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"korvane-list", "-q"}, ids},
      {{"korvane-list", "--quiet", "--all=false"}, ids},  // scripts get every id
      {{"korvane-list", "--all=false"}, indicator("list") + withoutCompleted},
      {{"korvane-list", "-a=false"}, indicator("list") + withoutCompleted},
      {{"korvane-list", "--all=true"}, indicator("list") + "OK\n\n" + kTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ChildResult r = host_.run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(ListShow, FrenchHeadersFromTheHostLocale) {
  host_.setLocale("fr-FR");
  const ChildResult r = host_.run({"korvane-list", "--all=false"});
  EXPECT_EQ(r.status, 0) << r.err;
  // clang-format off
  EXPECT_EQ(r.out,
            "Exécution de la commande korvane-list in org dev-org / space dev as alice...\n"
            "OK\n\n"
            "libellé         identifiant                statut        groupe de départ   groupe successeur   phase    temps restant   routes   \n"
            "web             66a1f0c2d3e4b5a697881001   in_progress   web-v1 cf (3)      web-v2 cf (3)       rampup   complete        web.apps.korvane.test,www.apps.korvane.test   \n"
            "api             66a1f0c2d3e4b5a697881002   paused        api-v1 cf (0)      api-v2 cf (4)       test     long past       api.apps.korvane.test   \n"
            "cart            66a1f0c2d3e4b5a697881004   rolled back   cart-v1 cf (3)     cart-v2 cf (0)                               cart.apps.korvane.test   \n"
            "search\\x1b[2J   66a1f0c2d3e4b5a697881005   failed        search-v1 cf (3)   search-v2 cf (1)                                \n");
  // clang-format on
}

TEST_F(ListShow, ShowOfEachKind) {
  const struct {
    std::string key, view;
  } cases[] = {
      {"web",
       "label: web\nspace: dev\nroutes: web.apps.korvane.test,www.apps.korvane.test\nphase: rampup\n"
       "start group: web-v1 cf (3)\nsuccessor group: web-v2 cf (3)\nalgorithm: rb\n"
       "deployment id: 66a1f0c2d3e4b5a697881001\ntransition type: manual\n"
       "rampup duration: completed in 5m\ntest duration: 15m\nrampdown duration: 5m\nstatus: in_progress\n"
       "status messages:\nPhase Rampup started\nPhase Rampup completed; waiting for a step to Test\n"},
      // The current phase began long ago: its share clamps to 99% however long the elapsed time.
      {"api",
       "label: api\ndescription: nightly build\nspace: dev\nroutes: api.apps.korvane.test\nphase: test\n"
       "start group: api-v1 cf (0)\nsuccessor group: api-v2 cf (4)\nalgorithm: rorb\n"
       "deployment id: 66a1f0c2d3e4b5a697881002\n"
       "rampup duration: completed in 5m\ntest duration: 99% of 30m\nrampdown duration: 10m\nstatus: paused\n"
       "status messages:\nPhase Test started\nPaused in phase Test\n"},
      // 90.5 s is 1.508 minutes: 2m.
      {"66a1f0c2d3e4b5a697881003",
       "label: shop-日本\nspace: dev\nroutes: shop.apps.korvane.test\nphase: final\n"
       "start group: shop-v1 cf (0)\nsuccessor group: shop-v2 cf (3)\nalgorithm: rb\n"
       "deployment id: 66a1f0c2d3e4b5a697881003\n"
       "rampup duration: completed in 5m\ntest duration: completed in 15m\nrampdown duration: completed in "
       "2m\n"
       "status: completed\nstatus messages: <none>\n"},
      {"cart",
       "label: cart\nspace: dev\nroutes: cart.apps.korvane.test\nphase: test\n"
       "start group: cart-v1 cf (3)\nsuccessor group: cart-v2 cf (0)\nalgorithm: rorb\n"
       "deployment id: 66a1f0c2d3e4b5a697881004\ntransition type: manual\n"
       "rampup duration: completed in 5m\ntest duration: completed in 45s\nrampdown duration: 5m\n"
       "status: rolled back\nstatus messages:\nRollback started in phase Test\n"
       "Rollback completed: cart-v1 serves cart.apps.korvane.test again\n"},
      // Controls in the service's texts are shown as escapes, never sent to the terminal.
      {"66a1f0c2d3e4b5a697881005",
       "label: search\\x1b[2J\ndescription: canary \\u009b1m build\nspace: dev\nroutes: \nphase: rampup\n"
       "start group: search-v1 cf (3)\nsuccessor group: search-v2 cf (1)\nalgorithm: rb\n"
       "deployment id: 66a1f0c2d3e4b5a697881005\n"
       "rampup duration: completed in 20s\ntest duration: 15m\nrampdown duration: 5m\nstatus: failed\n"
       "status messages:\nInstance 1 of search-v2 crashed\\x1b]0;owned\\x07\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const ChildResult r = host_.run({"korvane-show", c.key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, indicator("show") + "Showing status for deployment " + c.key + " / space " + kSpaceGuid +
                         "...\nOK\n\n" + c.view);
    EXPECT_EQ(takeServed(sim_), (std::vector<Served>{{"GET", kUpdates + c.key + "/", "", 200}}));
  }
}

TEST_F(ListShow, ShowInColour) {
  const ChildResult r = host_.run({"korvane-show", "api"}, {"CF_COLOR=true"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto h = [](const std::string& s) { return bold(38, s); };
  const auto c = [](const std::string& s) { return bold(36, s); };
  EXPECT_EQ(r.out, "Performing korvane-show command in org " + c(kOrgName) + " / space " + c(kSpaceName) +
                       " as " + c(kUserName) + "...\n" + "Showing status for deployment " + c("api") +
                       " / space " + c(kSpaceGuid) + "...\n" + bold(32, "OK") + "\n\n" + h("label:") +
                       " api\n" + h("description:") + " nightly build\n" + h("space:") + " dev\n" +
                       h("routes:") + " api.apps.korvane.test\n" + h("phase:") + " test\n" +
                       h("start group:") + " " + c("api-v1") + " cf (0)\n" + h("successor group:") + " " +
                       c("api-v2") + " cf (4)\n" + h("algorithm:") + " rorb\n" + h("deployment id:") +
                       " 66a1f0c2d3e4b5a697881002\n" + h("rampup duration:") + " completed in 5m\n" +
                       h("test duration:") + " 99% of 30m\n" + h("rampdown duration:") + " 10m\n" +
                       h("status:") + " " + bold(35, "paused") + "\n" + h("status messages:") +
                       "\nPhase Test started\nPaused in phase Test\n");
}

TEST_F(ListShow, ShowOfAnUnknownLabelFailsWithTheServicesError) {
  const ChildResult r = host_.run({"korvane-show", "nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, indicator("show") +
                       "Showing status for deployment nope / space space-guid-1...\nFAILED\n" +
                       "No deployment with label or id 'nope' in this space\n");
  EXPECT_EQ(takeServed(sim_), (std::vector<Served>{{"GET", kUpdates + "nope/", "", 404}}));
}

// A service that misbehaves: "FAILED" and its error, or the decoding error for a corrupt success
// answer; never a partial table or view.
TEST(ListShowFaults, TheErrorAndNoPartialOutput) {
  const struct {
    std::vector<std::string> faultAndArgs;  // korvane-sim fault, then the command
    std::string out;                        // after the command line; {url} is the service's address
  } cases[] = {
      {{"malformed-body", "korvane-list"},
       "Error umarshalling response body: unexpected end of JSON input\n"},
      {{"500-status-text-only", "korvane-list"}, "FAILED\n\n"},
      {{"drop-connection", "korvane-show", "web"},
       "Showing status for deployment web / space space-guid-1...\nFAILED\nGet \"{url}" + kUpdates +
           "web/\": EOF\n"},
      {{"malformed-body", "korvane-show", "web"},
       "Showing status for deployment web / space space-guid-1...\n"
       "Error umarshalling response body: unexpected end of JSON input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faultAndArgs[0] + " " + c.faultAndArgs[1]);
    SimProcess sim({"--fault", c.faultAndArgs[0], "--fault-path", "^GET "});
    createDirectly(sim, createBody("300", "900", "300",
                                   R"("description":"","label":"web","group_A":"web-v1",)"
                                   R"("group_B":"web-v2","algorithm":"rb","autotransition":false)"));
    PluginHost host(sim);
    const std::vector<std::string> args(c.faultAndArgs.begin() + 1, c.faultAndArgs.end());
    const ChildResult r = host.run(args);
    EXPECT_EQ(r.status, 1);
    std::string out = c.out;
    if (const auto at = out.find("{url}"); at != std::string::npos) out.replace(at, 5, sim.endpoint());
    EXPECT_EQ(r.out, indicator(args[0].substr(8)) + out);
  }
}

// A phase that has just started shows the time it has left; an empty space shows no table.
TEST(ListShowLive, RunningPhaseAndEmptySpace) {
  SimProcess sim;
  PluginHost host(sim);
  const ChildResult empty = host.run({"korvane-list"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, indicator("list") + "OK\n\nNo deployments found\n");
  const ChildResult emptyQuiet = host.run({"korvane-list", "-q"});
  EXPECT_EQ(emptyQuiet.status, 0) << emptyQuiet.err;
  EXPECT_EQ(emptyQuiet.out, "");

  const std::string id =
      createDirectly(sim, createBody("3600", "900", "300",
                                     R"("description":"","label":"live","group_A":"live-v1",)"
                                     R"("group_B":"live-v2","algorithm":"rb","autotransition":false)"));
  ASSERT_EQ(sim.request("PUT", kUpdates + id + "/action/step/",
                        R"({"from_phase":0,"to_phase":1,"step_type":"normal"})")
                .status,
            200);
  // Unless this test takes half a minute, an hour less the time since the step is 60m and 0% of 1.0h.
  const ChildResult list = host.run({"korvane-list"});
  EXPECT_EQ(list.status, 0) << list.err;
  // clang-format off
  EXPECT_EQ(list.out,
            indicator("list") + "OK\n\n" +
                "label   id                         status        start group      successor group   phase    time remaining   routes   \n"
                "live    " + id + "   in_progress   live-v1 cf (3)   live-v2 cf (0)    rampup   60m              live-v1.apps.korvane.test   \n");
  // clang-format on
  const ChildResult show = host.run({"korvane-show", "live"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("\nrampup duration: 0% of 1.0h\ntest duration: 15m\nrampdown duration: 5m\n"),
            std::string::npos)
      << show.out;
}

}  // namespace
}  // namespace korvane::testing
