// The service's web page in headless Chromium (Debian's chromium; skipped where it is not installed):
// a scene with a deployment in every status and the clock held, drawn as the plug-in words it, a
// failure in red with its reason, instance counts, time remaining, the one clock, the controls set,
// the filter, a layout that fits 375 px with the phases stacked, service text shown as text only.
// Screenshots at 1280 and 375 px are kept in the build folder for people to look at.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "browser.h"
#include "sim/sim_process.h"
#include "support/child_process.h"

namespace korvane::sim {
namespace {

using korvane::browser::Browser;
using nlohmann::json;

const char* const kMarkupLabel = "<img src=x onerror=alert(1)>";

// korvane-sim over HTTPS with the clock held at a moment where its seven deployments stand in every
// status: running (space-2), and in space-1 a manual one waiting in Initial, paused, rolling back,
// rolled back, failed in Test, completed. One fault is set and one failure armed.
class Scene {
 public:
  Scene() : sim_({"--speed", "60", "--rollback-seconds", "600", "--org", "acme", "--space-name", "staging"}) {
    const std::string address = sim_.line();
    const std::string caFile = sim_.line().substr(std::string("ca file: ").size());
    page_ = sim_.line().substr(std::string("web page: ").size());
    client_ = std::make_unique<httplib::Client>(address.substr(std::string("listening on ").size()));
    client_->set_ca_cert_path(caFile.c_str());
    client_->enable_server_certificate_verification(true);
    post("/control/clock", R"({"action":"hold"})");
    create("space-1", "done", "");
    create("space-1", "failing", R"(,"description":"smoke tests of the new group")");
    create("space-1", "rolled", "");
    create("space-1", "rolling", "");
    create("space-1", "paused", "");
    create("space-1", kMarkupLabel, R"(,"autotransition":false)");
    create("space-2", "running", "");
    post(
        "/control/fail",
        R"({"deployment":"failing","phase":"test","message":"Instance 2 of failing-v2 crashed: out of memory"})");
    advance(180);  // Rampup (120 s) is over: the automatic ones are 60 s into Test
    put("/v1/space-1/update/rolled/action/abort/", R"({"from_phase":2})");
    put("/v1/space-1/update/done/action/step/",
        R"({"from_phase":2,"to_phase":3,"step_type":"fast-forward"})");
    advance(660);  // 720 s into Test (of 900), Rampdown of "done" over long ago
    put("/v1/space-1/update/rolling/action/abort/", R"({"from_phase":2})");
    put("/v1/space-1/update/paused/action/pause/", "");
    post("/control/fault",
         R"({"fault":"status=503","path":"^PUT ","count":2,"message":"down for maintenance"})");
    post("/control/fail", R"({"deployment":"nightly","phase":"rampup"})");
  }
  const std::string& page() const { return page_; }

 private:
  void expectOk(const httplib::Result& r, const std::string& what) {
    ASSERT_TRUE(r) << what;
    EXPECT_LT(r->status, 300) << what << ": " << r->body;
  }
  void post(const std::string& path, const std::string& body) {
    expectOk(client_->Post(path, kAuth, body, "application/json"), path);
  }
  void put(const std::string& path, const std::string& body) {
    expectOk(client_->Put(path, kAuth, body, "application/json"), path);
  }
  void advance(int seconds) {
    post("/control/clock", json{{"action", "advance"}, {"seconds", seconds}}.dump());
  }
  void create(const std::string& space, const std::string& label, const std::string& more) {
    post("/v1/" + space + "/update/",
         R"({"phases":[{"id":1,"desired_duration":120},{"id":2,"desired_duration":900},)"
         R"({"id":3,"desired_duration":120}],"label":)" +
             json(label).dump() + R"(,"group_A":)" + json(label + "-v1").dump() + R"(,"group_B":)" +
             json(label + "-v2").dump() + more + "}");
  }

  SimProcess sim_;
  std::string page_;
  std::unique_ptr<httplib::Client> client_;
};

// What each card shows, read from the page's DOM by its own script.
const char* const kCards = R"js(
  Array.from(document.querySelectorAll('article.deployment')).map(function (card) {
    return {
      label: card.querySelector('.label').textContent,
      status: card.querySelector('.status').textContent,
      remaining: card.querySelector('.remaining').textContent,
      groups: card.querySelector('.groups').textContent,
      phases: Array.from(card.querySelectorAll('li.phase')).map(function (p) {
        return p.className + ' | ' + p.querySelector('.phase-time').textContent;
      }),
      failure: (card.querySelector('.failure') || {}).textContent || '',
      space: card.closest('section').dataset.space
    };
  })
)js";

void save(const std::string& name, const std::string& png) {
  std::ofstream(std::string(KORVANE_BINARY_DIR) + "/" + name, std::ios::binary) << png;
}

TEST(SimPage, ShowsEveryStatusAsThePluginWordsItAndFitsAPhone) {
  const std::string chromium = korvane::browser::findChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
  Scene scene;
  ASSERT_EQ(scene.page().rfind("http://127.0.0.1:", 0), 0u)
      << "the page is served over plain HTTP beside HTTPS";
  Browser browser(chromium, 1280, 900);
  browser.navigate(scene.page());
  ASSERT_TRUE(browser.waitFor("document.querySelectorAll('article.deployment').length === 7",
                              std::chrono::seconds(20)));
  std::map<std::string, json> cards;
  for (const json& c : browser.evaluate(kCards)) cards[c["label"]] = c;
  ASSERT_EQ(cards.size(), 7u);

  // Statuses in the plug-in's words, with the service's code beside them.
  const std::map<std::string, std::string> statuses{{"running", "in_progress IN_PROGRESS"},
                                                    {kMarkupLabel, "in_progress IN_PROGRESS"},
                                                    {"paused", "paused PAUSED"},
                                                    {"rolling", "rolling back ABORTING"},
                                                    {"rolled", "rolled back ABORTED"},
                                                    {"failing", "failed FAILED"},
                                                    {"done", "completed COMPLETED"}};
  for (const auto& [label, status] : statuses) EXPECT_EQ(cards[label]["status"], status) << label;

  // Time remaining as cf korvane-list shows it: 720 s into a Test of 900; none for a finished one;
  // a paused one keeps what it had; a manual one waiting in Initial shows none.
  EXPECT_EQ(cards["running"]["remaining"], "3m");
  EXPECT_EQ(cards["paused"]["remaining"], "3m");
  EXPECT_EQ(cards["failing"]["remaining"], "");
  EXPECT_EQ(cards[kMarkupLabel]["remaining"], "");
  EXPECT_EQ(cards["running"]["groups"], "running-v1 (3) → running-v2 (3) · rb, automatic");
  EXPECT_EQ(cards["rolled"]["groups"], "rolled-v1 (3) → rolled-v2 (0) · rb, automatic");

  // The failure: its phase in red with the reason; the phases of a rollback marked as such.
  EXPECT_EQ(cards["failing"]["phases"][2], "phase failed short | failed after 0s");
  EXPECT_EQ(cards["failing"]["failure"], "Failed in Test: Instance 2 of failing-v2 crashed: out of memory");
  EXPECT_EQ(cards["rolled"]["phases"][2], "phase rolled-back short | rolled back after 1m");
  EXPECT_EQ(cards["running"]["phases"][1], "phase done short | completed in 2m");
  EXPECT_EQ(cards["running"]["phases"][2], "phase active short | 80% of 15m");
  EXPECT_EQ(cards["running"]["phases"][3], "phase pending short | 2m");
  EXPECT_EQ(cards["done"]["phases"][2], "phase done short | completed in 1m");  // ended early by a step
  EXPECT_EQ(cards["running"]["space"], "space-2");

  // Service text is text: the label with markup made no element.
  EXPECT_EQ(browser.evaluate("document.querySelectorAll('img').length"), 0);

  // One clock, held, with the wall clock beside it; the note on the fast clock; the controls set.
  EXPECT_EQ(browser.evaluate("document.getElementById('clock-note').textContent.indexOf('held: phases stand "
                             "still until the clock is released (wall clock ') === 0"),
            true);
  EXPECT_EQ(
      browser.evaluate("document.getElementById('note').textContent"),
      "Note: at speed 60, a phase shorter than 20m0s of service time passes in less than two polls (20 s) "
      "of cf korvane-check-phase, which can miss it.");
  EXPECT_EQ(browser.evaluate("document.getElementById('controls-summary').textContent"),
            "1 fault, 1 failure armed");
  EXPECT_EQ(browser.evaluate("document.querySelector('#controls li').textContent"),
            "#1 status=503 on requests matching ^PUT , 2 at most: none has come yet (down for maintenance)");
  save("korvane-sim-page-1280.png", browser.screenshot());

  // The filter.
  for (const auto& [hash, count] : {std::pair{"running", 4}, std::pair{"finished", 3}, std::pair{"all", 7}}) {
    browser.evaluate(std::string("location.hash = '") + hash + "'");
    EXPECT_TRUE(
        browser.waitFor("document.querySelectorAll('article.deployment').length === " + std::to_string(count),
                        std::chrono::seconds(5)))
        << hash;
  }

  // A phone: nothing wider than the screen, and the phases of a deployment one under another.
  browser.resize(375, 800);
  EXPECT_TRUE(browser.waitFor("document.documentElement.clientWidth === 375", std::chrono::seconds(5)));
  EXPECT_EQ(browser.evaluate("document.documentElement.scrollWidth"), 375);
  const json tops = browser.evaluate(
      "Array.from(document.querySelectorAll('article.deployment')[0].querySelectorAll('li.phase'))"
      ".map(function (p) { return p.getBoundingClientRect().top; })");
  ASSERT_EQ(tops.size(), 5u);
  for (std::size_t i = 1; i < tops.size(); ++i)
    EXPECT_GT(tops[i].get<double>(), tops[i - 1].get<double>()) << i;
  save("korvane-sim-page-375.png", browser.screenshot());
}

}  // namespace
}  // namespace korvane::sim
