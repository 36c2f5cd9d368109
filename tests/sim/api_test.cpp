// The service's REST answers: routing on the raw path, token check, status codes, error bodies, label
// lookup, the list object and the state file across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "http_api.h"
#include "seed.h"
#include "support/child_process.h"

namespace korvane::sim {
namespace {

using nlohmann::json;

const ServiceTime T0 = fromEpochNanos(1'800'000'000LL * 1'000'000'000LL);

std::string createBody(const std::string& label, bool automatic = false, const std::string& groupB = "web-v2",
                       const std::string& groupA = "web-v1") {
  return json{{"phases",
               {{{"desired_duration", 300}, {"id", 1}},
                {{"desired_duration", 900}, {"id", 2}},
                {{"desired_duration", 300}, {"id", 3}}}},
              {"description", ""},
              {"label", label},
              {"group_A", groupA},
              {"group_B", groupB},
              {"algorithm", "rb"},
              {"autotransition", automatic}}
      .dump();
}

class SimApi : public ::testing::Test {
 protected:
  SimApi() : clock(T0), store(clock, Environment{}, "", IdSource(7)), api(store, ApiOptions{}) {}

  Reply call(const std::string& method, const std::string& target, const std::string& body = "",
             const std::string& auth = "bearer token") {
    return api.handle(method, target, auth, body);
  }
  // Each deployment made here moves a group of its own, so none is refused for its group.
  std::string create(const std::string& label, bool automatic = false, const std::string& space = "sp") {
    const std::string group = "app-" + std::to_string(++groups);
    Reply r = call("POST", "/v1/" + space + "/update/", createBody(label, automatic, group + "-next", group));
    EXPECT_EQ(r.status, 201) << r.body;
    return json::parse(r.body).at("_id").get<std::string>();
  }

  ManualClock clock;
  Store store;
  Api api;
  int groups = 0;
};

TEST_F(SimApi, CreateAnswersTheFullRecord) {
  Reply r = call("POST", "/v1/sp/update/", createBody("blue"));
  ASSERT_EQ(r.status, 201);
  const json d = json::parse(r.body);
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "algorithm", "autotransition", "backends", "cloud_backend",
                                            "current_phase", "description", "group_A", "group_B", "label",
                                            "org", "org_id", "phases", "routes", "space", "space_id",
                                            "status", "status_messages"}));
  EXPECT_EQ(d["space_id"], "sp");
  EXPECT_EQ(d["status"], "IN_PROGRESS");
  EXPECT_EQ(d["group_A"]["initial_size"], 3);
  EXPECT_EQ(d["group_B"]["current_size"], 0);
  EXPECT_EQ(d["phases"].size(), 5u);
  EXPECT_EQ(d["phases"][2]["desired_duration"], 900);
  EXPECT_EQ(d["phases"][0]["start_time"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(d["backends"]["type"], "CF");
}

TEST_F(SimApi, ErrorAnswers) {
  const std::string id = create("blue");
  ApiOptions withToken;
  withToken.token = "secret";
  Api guarded(store, withToken);
  struct Case {
    const char* name;
    Reply reply;
    int status;
    std::string message;
  };
  const std::vector<Case> cases{
      {"body not JSON", call("POST", "/v1/sp/update/", "{"), 400, "The request body is not valid JSON"},
      {"group missing", call("POST", "/v1/sp/update/", R"({"group_A":"a","phases":[]})"), 400,
       "Missing member \"group_B\""},
      {"two phases",
       call(
           "POST", "/v1/sp/update/",
           R"({"group_A":"a","group_B":"b","phases":[{"id":1,"desired_duration":1},{"id":2,"desired_duration":1}]})"),
       400, "Member \"phases\" must be an array of three phases (ids 1, 2 and 3)"},
      {"duration as text",
       call(
           "POST", "/v1/sp/update/",
           R"({"group_A":"a","group_B":"b","phases":[{"id":1,"desired_duration":"5"},{"id":2,"desired_duration":1},{"id":3,"desired_duration":1}]})"),
       400, "Member \"desired_duration\" must be an integer"},
      {"unknown algorithm",
       call(
           "POST", "/v1/sp/update/",
           R"({"group_A":"a","group_B":"b","algorithm":"RB","phases":[{"id":1,"desired_duration":1},{"id":2,"desired_duration":1},{"id":3,"desired_duration":1}]})"),
       400, "Unknown algorithm \"RB\", expected one of rb, rorb"},
      {"unknown step type",
       call("PUT", "/v1/sp/update/blue/action/step/", R"({"from_phase":0,"to_phase":1,"step_type":"jump"})"),
       400, "Unknown step_type \"jump\", expected normal or fast-forward"},
      {"no token", call("GET", "/v1/sp/update/", "", ""), 401, "Authorization header is missing"},
      {"wrong token", guarded.handle("GET", "/v1/sp/update/", "bearer other", ""), 401,
       "Access token is not valid"},
      {"unknown label", call("GET", "/v1/sp/update/green/"), 404,
       "No deployment with label or id 'green' in this space"},
      {"other space", call("GET", "/v1/other/update/" + id + "/"), 404,
       "No deployment with label or id '" + id + "' in this space"},
      {"no trailing slash", call("GET", "/v1/sp/update"), 404, "No such resource: GET /v1/sp/update"},
      {"unknown action", call("PUT", "/v1/sp/update/blue/action/jump/"), 404,
       "No such resource: PUT /v1/sp/update/blue/action/jump/"},
      {"wrong method", call("PUT", "/v1/sp/update/"), 405, "Method PUT is not allowed on /v1/sp/update/"},
      {"step from another phase",
       call("PUT", "/v1/sp/update/blue/action/step/",
            R"({"from_phase":2,"to_phase":3,"step_type":"normal"})"),
       409, "Step from phase 2 refused: deployment blue is in phase Initial (0)"},
      {"delete unfinished", call("DELETE", "/v1/sp/update/blue/"), 409,
       "Deployment blue has not finished (status IN_PROGRESS); roll it back first or delete it with "
       "force=true"},
      {"resume running", call("PUT", "/v1/sp/update/blue/action/resume/"), 409,
       "Deployment blue is in progress, not paused; it cannot be resumed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.status, c.status);
    const json body = json::parse(c.reply.body);
    ASSERT_EQ(body.size(), 4u) << c.reply.body;
    EXPECT_EQ(body["message"], c.message);
    EXPECT_FALSE(body["statusText"].get<std::string>().empty());
    EXPECT_TRUE(body["moreInfo"].is_string());
    EXPECT_FALSE(body["exception"].get<std::string>().empty());
  }
  EXPECT_EQ(guarded.handle("GET", "/v1/info/", "bearer secret", "").status, 200);
  EXPECT_EQ(guarded.handle("GET", "/v1/info/", "secret", "").status, 200);
}

TEST_F(SimApi, LabelsAreFoundWithinTheirSpaceNewestFirst) {
  const std::string older = create("a/b c");
  ASSERT_EQ(call("PUT", "/v1/sp/update/" + older + "/action/abort/", R"({"from_phase":0})").status, 200);
  clock.advance(seconds(10));  // rolled back: its label is free again
  const std::string newer = create("a/b c");
  const std::string elsewhere = create("a/b c", false, "other");
  auto idOf = [&](const std::string& target) {
    return json::parse(call("GET", target).body).at("_id").get<std::string>();
  };
  EXPECT_EQ(idOf("/v1/sp/update/a%2Fb%20c/"), newer);
  EXPECT_EQ(idOf("/v1/sp/update/" + older + "/"), older);
  EXPECT_EQ(idOf("/v1/other/update/a%2fb%20c/"), elsewhere);
  EXPECT_EQ(call("GET", "/v1/sp/update/a/b%20c/").status, 404);  // an unencoded slash splits the segment
  EXPECT_EQ(call("GET", "/v1/sp/update/a%2/").status, 400);
}

TEST_F(SimApi, ListIsAnObjectOfSummariesInCreationOrder) {
  EXPECT_EQ(call("GET", "/v1/sp/update/").body, "{}");
  std::vector<std::string> ids;
  for (const char* label : {"z", "a", "m"}) ids.push_back(create(label, true));
  create("x", true, "other");
  const json list = json::parse(call("GET", "/v1/sp/update/").body, nullptr, true, false);
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(call("GET", "/v1/sp/update/").body);
  std::vector<std::string> keys;
  for (const auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, ids);
  const json& s = list.at(ids[1]);
  std::vector<std::string> members;
  for (const auto& [k, v] : s.items()) members.push_back(k);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"_id", "backends", "current_phase", "description", "group_A",
                                               "group_B", "label", "org", "org_id", "phases", "routes",
                                               "space", "space_id", "status"}));
  EXPECT_EQ(s["group_A"].size(), 4u);
  EXPECT_EQ(s["label"], "a");
  clock.advance(seconds(100));  // the list reflects time passing
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/").body)[ids[0]]["group_B"]["current_size"], 1);
}

TEST(SimApiListBody, AnswersEveryListWithTheGivenBytes) {
  ManualClock clock(T0);
  Store store(clock, Environment{}, "", IdSource(7));
  ApiOptions options;
  options.service.listBody = "{\"made\":\"elsewhere\"}";
  Api api(store, options);
  const Reply created = api.handle("POST", "/v1/sp/update/", "bearer t", createBody("web"));
  EXPECT_EQ(created.status, 201);
  for (const char* space : {"sp", "other"}) {
    const Reply r = api.handle("GET", std::string("/v1/") + space + "/update/", "bearer t", "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, *options.service.listBody);
  }
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/web/", "bearer t", "").status, 200);  // the rest as ever
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/", "", "").status, 401);
}

TEST_F(SimApi, ActionsAndDelete) {
  create("blue", true);
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/pause/").status, 200);
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "PAUSED");
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/resume/").status, 200);
  Reply ff = call("PUT", "/v1/sp/update/blue/action/step/",
                  R"({"from_phase":1,"to_phase":2,"step_type":"fast-forward"})");
  ASSERT_EQ(ff.status, 200);
  EXPECT_EQ(json::parse(ff.body)["current_phase"], 2);
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/abort/", R"({"from_phase":2})").status, 200);
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "ABORTING");
  clock.advance(seconds(10));
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "ABORTED");
  Reply gone = call("DELETE", "/v1/sp/update/blue/");
  EXPECT_EQ(gone.status, 204);
  EXPECT_TRUE(gone.body.empty());
  EXPECT_EQ(call("GET", "/v1/sp/update/blue/").status, 404);

  create("green", true);
  EXPECT_EQ(call("DELETE", "/v1/sp/update/green/?force=false").status, 409);
  EXPECT_EQ(call("DELETE", "/v1/sp/update/green/?force=true").status, 204);
}

TEST(SimState, SurvivesARestart) {
  korvane::testing::TempDir dir;
  const std::string path = dir.file("state.json");
  ManualClock clock(T0);
  std::string before, listBefore;
  {
    Store store(clock, Environment{}, path, IdSource(1));
    Api api(store, ApiOptions{});
    ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("man", false)).status, 201);
    ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("auto", true, "api-v2", "api-v1")).status,
              201);
    clock.advance(seconds(200));
    ASSERT_EQ(api.handle("PUT", "/v1/sp/update/man/action/step/", "t",
                         R"({"from_phase":0,"to_phase":1,"step_type":"normal"})")
                  .status,
              200);
    ASSERT_EQ(api.handle("PUT", "/v1/sp/update/auto/action/pause/", "t", "").status, 200);
    before = api.handle("GET", "/v1/sp/update/auto/", "t", "").body;
    listBefore = api.handle("GET", "/v1/sp/update/", "t", "").body;
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto saved = readStateFile(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->serviceTime, T0 + seconds(200));
  Store store(clock, Environment{}, path, IdSource(2));
  store.restore(std::move(*saved));
  Api api(store, ApiOptions{});
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/", "t", "").body, listBefore);
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/auto/", "t", "").body, before);
  // The restored deployments move on from where they were.
  clock.advance(seconds(300));
  auto man = store.find("sp", "man");
  ASSERT_TRUE(man);
  EXPECT_TRUE(man->phases[1].completion.has_value());
  EXPECT_EQ(*man->phases[1].completion, T0 + seconds(500));
  EXPECT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("third", false, "db-v2", "db-v1")).status,
            201);
  EXPECT_EQ(readStateFile(path)->deployments.size(), 3u);
}

TEST(SimState, SeededHistoryIsTheSameEveryTime) {
  auto seededList = [] {
    ManualClock clock(T0);
    Store store(clock, Environment{}, "", IdSource(3));
    seedDeployments(store, "big", 40, T0);
    EXPECT_EQ(store.size(), 40u);
    return store.list("big");
  };
  const std::string first = seededList();
  EXPECT_EQ(first, seededList());
  const json list = json::parse(first);
  EXPECT_EQ(list.size(), 40u);
  for (const auto& [id, summary] : list.items()) {  // nothing of the history lies in the future
    for (const auto& phase : summary["phases"]) {
      const std::string start = phase["start_time"];
      EXPECT_LE(start, formatRfc3339(T0)) << id;
    }
  }
}

TEST(SimState, DamagedFileIsReported) {
  korvane::testing::TempDir dir;
  dir.write("state.json", "{\"format\":1,");
  EXPECT_THROW(readStateFile(dir.file("state.json")), std::runtime_error);
  EXPECT_FALSE(readStateFile(dir.file("missing.json")));
}

TEST_F(SimApi, CreateRefusesWhatARealServiceRefuses) {
  const std::string busy = create("busy", true);  // moves app-1 to app-1-next
  auto body = [](const std::string& label, const std::string& a, const std::string& b, int test = 900) {
    return json{{"phases",
                 {{{"desired_duration", 300}, {"id", 1}},
                  {{"desired_duration", test}, {"id", 2}},
                  {{"desired_duration", 300}, {"id", 3}}}},
                {"label", label},
                {"group_A", a},
                {"group_B", b}}
        .dump();
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string message;
  };
  const std::vector<Case> cases{
      {"negative duration", body("new", "x-v1", "x-v2", -1), 400,
       "The desired duration of phase 2 must not be negative"},
      {"same group twice", body("new", "x-v1", "x-v1"), 400,
       "The successor group must differ from the original group x-v1"},
      {"label of an unfinished deployment", body("busy", "x-v1", "x-v2"), 409,
       "Label busy is already used by deployment " + busy +
           ", which has not finished; pick another label or finish that deployment"},
      {"group already moving", body("other", "app-1", "app-1-v3"), 409,
       "Group app-1 is already being deployed by busy, which has not finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = call("POST", "/v1/sp/update/", c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(json::parse(r.body)["message"], c.message);
  }
  EXPECT_EQ(store.size(), 1u);
  // Another space is another world; a finished deployment frees its label and group.
  EXPECT_EQ(call("POST", "/v1/elsewhere/update/", body("busy", "app-1", "app-1-next")).status, 201);
  clock.advance(seconds(1500));
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/busy/").body)["status"], "COMPLETED");
  EXPECT_EQ(call("POST", "/v1/sp/update/", body("busy", "app-1", "app-1-next")).status, 201);
}

TEST_F(SimApi, ReportedTimesAreShiftedToTheClientsClock) {
  // As at --speed 60 after a minute: the service's clock is 59 minutes ahead of the wall clock.
  clock.setWallShift(-seconds(59 * 60));
  create("web", true);
  clock.advance(seconds(400));
  const json d = json::parse(call("GET", "/v1/sp/update/web/").body);
  const ServiceTime wallT0 = T0 - seconds(59 * 60);
  EXPECT_EQ(d["phases"][1]["start_time"], formatRfc3339(wallT0));
  EXPECT_EQ(d["phases"][1]["completion_time"], formatRfc3339(wallT0 + seconds(300)));
  EXPECT_EQ(d["phases"][2]["start_time"], formatRfc3339(wallT0 + seconds(300)));
  EXPECT_EQ(d["phases"][3]["start_time"], "");
  const json list = json::parse(call("GET", "/v1/sp/update/").body);
  EXPECT_EQ(list[d["_id"].get<std::string>()]["phases"][2]["start_time"],
            formatRfc3339(wallT0 + seconds(300)));
  clock.setWallShift(Nanos(0));  // a cached summary follows the shift
  EXPECT_EQ(
      json::parse(call("GET", "/v1/sp/update/").body)[d["_id"].get<std::string>()]["phases"][2]["start_time"],
      formatRfc3339(T0 + seconds(300)));
}

TEST_F(SimApi, ControlsFailADeploymentInAPhase) {
  const std::string id = create("web", true);  // Rampup until 300 s, then Test
  auto fail = [&](const std::string& body) { return call("POST", "/control/fail", body); };
  const Reply now = fail(R"({"deployment":"web","phase":"test","message":"smoke tests failed"})");
  ASSERT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(json::parse(now.body)["armed"], false);
  EXPECT_EQ(json::parse(now.body)["status"], "IN_PROGRESS");
  clock.advance(seconds(301));
  json d = json::parse(call("GET", "/v1/sp/update/web/").body);
  EXPECT_EQ(d["status"], "FAILED");
  EXPECT_EQ(d["current_phase"], 2);
  EXPECT_EQ(d["status_messages"].back(), "smoke tests failed");

  // Armed for a deployment a pipeline has yet to create.
  const Reply armed = fail(R"({"deployment":"nightly","phase":1})");
  ASSERT_EQ(armed.status, 200);
  EXPECT_EQ(json::parse(armed.body)["armed"], true);
  create("nightly", true);
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/nightly/").body)["status"], "FAILED");

  struct Case {
    std::string body;
    int status;
  };
  for (const Case& c :
       {Case{R"({"deployment":"web"})", 400}, Case{R"({"deployment":"x","phase":"final"})", 400},
        Case{R"({"phase":"test"})", 400}, Case{"[1]", 400},
        Case{R"({"deployment":")" + id + R"(","phase":"rampdown"})", 409}}) {  // failed already
    SCOPED_TRACE(c.body);
    EXPECT_EQ(fail(c.body).status, c.status);
  }
  EXPECT_EQ(call("GET", "/control/fail").status, 405);
  EXPECT_EQ(call("POST", "/control/jump").status, 404);
}

TEST_F(SimApi, ControlsNeedTheTokenThePageDoesNot) {
  ApiOptions withToken;
  withToken.token = "secret";
  Api guarded(store, withToken);
  EXPECT_EQ(guarded.handle("POST", "/control/fail", "", R"({"deployment":"a","phase":1})").status, 401);
  EXPECT_EQ(guarded.handle("POST", "/control/fail", "bearer guess", R"({"deployment":"a","phase":1})").status,
            401);
  EXPECT_EQ(
      guarded.handle("POST", "/control/fail", "bearer secret", R"({"deployment":"a","phase":1})").status,
      200);
  const Reply page = guarded.handle("GET", "/ui/", "", "");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<script src=\"page.js\""), std::string::npos);
  EXPECT_EQ(guarded.handle("GET", "/ui/page.js", "", "").status, 200);
  EXPECT_EQ(guarded.handle("GET", "/ui/secret.txt", "", "").status, 404);
  EXPECT_EQ(guarded.handle("POST", "/ui/state.json", "", "").status, 405);
  EXPECT_EQ(guarded.handle("GET", "/", "", "").headers, (decltype(page.headers){{"Location", "/ui/"}}));
}

TEST_F(SimApi, PageStateShowsEachSpacePhaseByPhase) {
  create("<b>web</b>", true);
  create("db", false, "other");
  clock.advance(seconds(450));  // the automatic one: Rampup done, half of the 900 s of Test
  const json state = json::parse(call("GET", "/ui/state.json", "", "").body);
  ASSERT_EQ(state["spaces"].size(), 2u);
  const json& sp = state["spaces"][1];
  EXPECT_EQ(sp["space_id"], "sp");
  const json& d = sp["deployments"][0];
  EXPECT_EQ(d["label"], "<b>web</b>");  // the page escapes it when it shows it
  EXPECT_EQ(d["status"], "IN_PROGRESS");
  std::vector<std::string> states;
  for (const auto& p : d["phases"]) states.push_back(p["state"]);
  EXPECT_EQ(states, (std::vector<std::string>{"done", "done", "active", "pending", "pending"}));
  EXPECT_EQ(d["phases"][1]["elapsed"], 300.0);
  EXPECT_EQ(d["phases"][2]["elapsed"], 150.0);
  EXPECT_EQ(d["phases"][2]["desired"], 900);
  EXPECT_EQ(state["spaces"][0]["deployments"][0]["phases"][0]["state"], "done");  // manual: waits in Initial
}

TEST(SimControls, ClockIsHeldSteppedAndReleased) {
  ScaledClock clock(T0, 60.0, T0);
  Store store(clock, Environment{}, "", IdSource(9));
  Api api(store, ApiOptions{}, &clock);
  auto post = [&](const std::string& body) { return api.handle("POST", "/control/clock", "t", body); };
  const Reply held = post(R"({"action":"hold"})");
  ASSERT_EQ(held.status, 200);
  EXPECT_EQ(json::parse(held.body)["held"], true);
  const ServiceTime at = clock.now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.now(), at);
  ASSERT_EQ(post(R"({"action":"advance","seconds":90})").status, 200);
  EXPECT_EQ(clock.now(), at + seconds(90));
  const Reply state = api.handle("GET", "/control/clock", "t", "");
  EXPECT_EQ(json::parse(state.body)["service_time"], formatRfc3339(at + seconds(90)));
  // The wall clock went on while the service's stood still: reported times move back accordingly.
  const Nanos shift = clock.wallShift();  // about -90 s, less what ran at x60 before the hold
  EXPECT_LE(shift, -seconds(89));
  EXPECT_GE(shift, -seconds(150));
  EXPECT_EQ(json::parse(post(R"({"action":"release"})").body)["held"], false);
  EXPECT_GT(clock.now(), at + seconds(90));
  for (const char* bad :
       {R"({"action":"advance"})", R"({"action":"advance","seconds":-5})", R"({"action":"stop"})"})
    EXPECT_EQ(post(bad).status, 400) << bad;
  Api without(store, ApiOptions{});
  EXPECT_EQ(without.handle("POST", "/control/clock", "t", R"({"action":"hold"})").status, 409);
}

TEST(SimControls, OnlyRequestsForTheServicesOwnAddressAreServed) {
  ManualClock clock(T0);
  Store store(clock, Environment{}, "", IdSource(9));
  Api api(store, ApiOptions{});
  EXPECT_TRUE(api.hostAllowed("anything"));  // before it listens
  api.setAddress("https", 8443);
  for (const char* host : {"127.0.0.1:8443", "localhost:8443", "LocalHost:8443", "[::1]:8443"})
    EXPECT_TRUE(api.hostAllowed(host)) << host;
  for (const char* host : {"", "127.0.0.1", "127.0.0.1:8444", "rebound.example:8443",
                           "localhost.example:8443", "127.0.0.1:8443.example", "[::1]"})
    EXPECT_FALSE(api.hostAllowed(host)) << host;
  // The service information names the service's own page.
  EXPECT_EQ(json::parse(api.handle("GET", "/v1/info/", "t", "").body)["update_gui_url"],
            "https://127.0.0.1:8443/ui/");
}

TEST(SimState, RestartResumesServiceTimeAsIfItHadKeptRunning) {
  const ServiceTime saved = T0 + seconds(3600), wall = T0;
  struct Case {
    const char* name;
    std::optional<ServiceTime> savedWall;
    bool held;
    ServiceTime wallNow;
    ServiceTime expected;
  };
  for (const Case& c :
       {Case{"ten seconds down at x60", wall, false, wall + seconds(10), saved + seconds(600)},
        Case{"held", wall, true, wall + seconds(10), saved},
        Case{"an older file ahead of the wall clock", std::nullopt, false, wall, saved},
        Case{"an older file behind it", std::nullopt, false, saved + seconds(5), saved + seconds(5)}}) {
    EXPECT_EQ(resumedServiceTime(saved, c.savedWall, c.held, c.wallNow, 60.0), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvane::sim
