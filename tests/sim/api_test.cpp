// The service's REST answers: routing on the raw path, token check, status codes, error bodies, label
// lookup, the list object and the state file across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "http_api.h"
#include "seed.h"
#include "support/child_process.h"

namespace korvane::sim {
namespace {

using nlohmann::json;

// 1,800,000,000 seconds after the epoch is 2027-01-15T08:00:00Z. The tests state expected times as
// this instant plus a number of seconds.
const ServiceTime T0 = fromEpochNanos(1'800'000'000LL * 1'000'000'000LL);

// Phases 1, 2 and 3 are Rampup, Test and Rampdown with 300, 900 and 300 seconds, 1500 in total.
// The successor group_B comes before the original group_A in the parameters. A deployment that is
// not automatic waits in Initial until a step moves it on.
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
  // Service time stands still until a test advances the clock, which is what lets the tests expect
  // exact times.
  SimApi() : clock(T0), store(clock, Environment{}, "", IdSource(7)), api(store, ApiOptions{}) {}

  // The default options set no particular token, so any non-empty Authorization value passes; pass
  // an empty one to get the 401.
  Reply call(const std::string& method, const std::string& target, const std::string& body = "",
             const std::string& auth = "bearer token") {
    return api.handle(method, target, auth, body);
  }
  // Each deployment made here moves a group of its own, so none is refused for its group.
  std::string create(const std::string& label, bool automatic = false, const std::string& space = "sp") {
    // Numbered from 1 in each test: the first deployment moves app-1 to app-1-next, the second
    // app-2 to app-2-next. Some tests rely on these names.
    const std::string group = "app-" + std::to_string(++groups);
    // Checked without stopping; the returned id is the handle that tests use where a label is
    // ambiguous.
    Reply r = call("POST", "/v1/" + space + "/update/", createBody(label, automatic, group + "-next", group));
    EXPECT_EQ(r.status, 201) << r.body;
    return json::parse(r.body).at("_id").get<std::string>();
  }

  // Members are built in the order of declaration: the store is given the clock and the api the
  // store, so this order must stay.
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
  // Four members more than a list summary has: algorithm, autotransition, cloud_backend and
  // status_messages.
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "algorithm", "autotransition", "backends", "cloud_backend",
                                            "current_phase", "description", "group_A", "group_B", "label",
                                            "org", "org_id", "phases", "routes", "space", "space_id",
                                            "status", "status_messages"}));
  EXPECT_EQ(d["space_id"], "sp");
  EXPECT_EQ(d["status"], "IN_PROGRESS");
  EXPECT_EQ(d["group_A"]["initial_size"], 3);
  EXPECT_EQ(d["group_B"]["current_size"], 0);
  // Three phases were sent, five come back: Initial is put in front and Final behind. The index is
  // therefore the phase number, and index 2 is Test with its 900 seconds.
  EXPECT_EQ(d["phases"].size(), 5u);
  EXPECT_EQ(d["phases"][2]["desired_duration"], 900);
  EXPECT_EQ(d["phases"][0]["start_time"], "2027-01-15T08:00:00.000Z");
  EXPECT_EQ(d["backends"]["type"], "CF");
}

TEST_F(SimApi, ErrorAnswers) {
  const std::string id = create("blue");
  ApiOptions withToken;
  withToken.token = "secret";
  // A second front on the same store that insists on one token, while the fixture's own accepts
  // any.
  Api guarded(store, withToken);
  struct Case {
    const char* name;
    Reply reply;
    int status;
    std::string message;
  };
  // The requests run here, while the table is filled, one after the other and before the first
  // check. They share the deployment blue, which must stay in Initial throughout, or the 409 cases
  // at the end would get other messages.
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
    // The four members are message, statusText, moreInfo and exception. The last two differ in
    // what may be empty: moreInfo need only be text, exception must say something.
    ASSERT_EQ(body.size(), 4u) << c.reply.body;
    EXPECT_EQ(body["message"], c.message);
    EXPECT_FALSE(body["statusText"].get<std::string>().empty());
    EXPECT_TRUE(body["moreInfo"].is_string());
    EXPECT_FALSE(body["exception"].get<std::string>().empty());
  }
  // The token is accepted with the word bearer in front or bare.
  EXPECT_EQ(guarded.handle("GET", "/v1/info/", "bearer secret", "").status, 200);
  EXPECT_EQ(guarded.handle("GET", "/v1/info/", "secret", "").status, 200);
}

TEST_F(SimApi, LabelsAreFoundWithinTheirSpaceNewestFirst) {
  const std::string older = create("a/b c");
  // An unfinished deployment holds its label, so the first must be aborted before the label can be
  // used again. It stays in the store and keeps its id.
  ASSERT_EQ(call("PUT", "/v1/sp/update/" + older + "/action/abort/", R"({"from_phase":0})").status, 200);
  clock.advance(seconds(10));  // rolled back: its label is free again
  const std::string newer = create("a/b c");
  const std::string elsewhere = create("a/b c", false, "other");
  auto idOf = [&](const std::string& target) {
    return json::parse(call("GET", target).body).at("_id").get<std::string>();
  };
  // Two deployments in this space now bear the label, and the newer one is given.
  EXPECT_EQ(idOf("/v1/sp/update/a%2Fb%20c/"), newer);
  // By its id the older one is still reached, though its label now leads to the newer.
  EXPECT_EQ(idOf("/v1/sp/update/" + older + "/"), older);
  // Lower-case hex digits are decoded too, and the same label in another space is a separate
  // deployment.
  EXPECT_EQ(idOf("/v1/other/update/a%2fb%20c/"), elsewhere);
  EXPECT_EQ(call("GET", "/v1/sp/update/a/b%20c/").status, 404);  // an unencoded slash splits the segment
  // An escape cut off after one digit is a malformed request, not an unknown label, hence 400
  // rather than 404.
  EXPECT_EQ(call("GET", "/v1/sp/update/a%2/").status, 400);
}

TEST_F(SimApi, ListIsAnObjectOfSummariesInCreationOrder) {
  EXPECT_EQ(call("GET", "/v1/sp/update/").body, "{}");
  std::vector<std::string> ids;
  for (const char* label : {"z", "a", "m"}) ids.push_back(create(label, true));
  // Must not turn up in the list of sp; the comparison of keys below would show it.
  create("x", true, "other");
  const json list = json::parse(call("GET", "/v1/sp/update/").body, nullptr, true, false);
  // The plain json type sorts members by name and would hide the order in which the service wrote
  // them; this one keeps it.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(call("GET", "/v1/sp/update/").body);
  std::vector<std::string> keys;
  for (const auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, ids);
  const json& s = list.at(ids[1]);
  std::vector<std::string> members;
  for (const auto& [k, v] : s.items()) members.push_back(k);
  std::sort(members.begin(), members.end());
  // The summary leaves out what the full record adds, so a client that needs the status messages
  // has to fetch the deployment itself.
  EXPECT_EQ(members, (std::vector<std::string>{"_id", "backends", "current_phase", "description", "group_A",
                                               "group_B", "label", "org", "org_id", "phases", "routes",
                                               "space", "space_id", "status"}));
  EXPECT_EQ(s["group_A"].size(), 4u);
  EXPECT_EQ(s["label"], "a");
  clock.advance(seconds(100));  // the list reflects time passing
  // Rampup starts the three instances of the successor over 300 seconds, one per 100 seconds, so
  // after 100 seconds the first is there.
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/").body)[ids[0]]["group_B"]["current_size"], 1);
}

TEST(SimApiListBody, AnswersEveryListWithTheGivenBytes) {
  ManualClock clock(T0);
  Store store(clock, Environment{}, "", IdSource(7));
  ApiOptions options;
  // The given text replaces the list of any space byte for byte, whatever the store holds.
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
  // The token check still comes before the fixed list.
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/", "", "").status, 401);
}

TEST_F(SimApi, ActionsAndDelete) {
  // Automatic, so it is in Rampup (1) as soon as it is made; the step from phase 1 below depends
  // on that.
  create("blue", true);
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/pause/").status, 200);
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "PAUSED");
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/resume/").status, 200);
  // A fast-forward ends Rampup at once: the answer already shows phase 2 although no service time
  // has passed.
  Reply ff = call("PUT", "/v1/sp/update/blue/action/step/",
                  R"({"from_phase":1,"to_phase":2,"step_type":"fast-forward"})");
  ASSERT_EQ(ff.status, 200);
  EXPECT_EQ(json::parse(ff.body)["current_phase"], 2);
  // The 200 says that the rollback has begun, not that it is done: the status is ABORTING until
  // the 10 seconds it takes have passed.
  EXPECT_EQ(call("PUT", "/v1/sp/update/blue/action/abort/", R"({"from_phase":2})").status, 200);
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "ABORTING");
  clock.advance(seconds(10));
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/blue/").body)["status"], "ABORTED");
  // Possible without force because the rollback has finished; the answer has no body.
  Reply gone = call("DELETE", "/v1/sp/update/blue/");
  EXPECT_EQ(gone.status, 204);
  EXPECT_TRUE(gone.body.empty());
  EXPECT_EQ(call("GET", "/v1/sp/update/blue/").status, 404);

  create("green", true);
  // An explicit force=false is the same as no force: the unfinished deployment is kept.
  EXPECT_EQ(call("DELETE", "/v1/sp/update/green/?force=false").status, 409);
  EXPECT_EQ(call("DELETE", "/v1/sp/update/green/?force=true").status, 204);
}

TEST(SimState, SurvivesARestart) {
  korvane::testing::TempDir dir;
  const std::string path = dir.file("state.json");
  ManualClock clock(T0);
  std::string before, listBefore;
  {
    // This store and its api end with the block, which stands in for the service going down. What
    // the second store knows can come only from the file.
    Store store(clock, Environment{}, path, IdSource(1));
    Api api(store, ApiOptions{});
    ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("man", false)).status, 201);
    ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("auto", true, "api-v2", "api-v1")).status,
              201);
    // The manual deployment is still in Initial and enters Rampup with the step below at T0 + 200
    // s; the automatic one is 200 s into Rampup when it is paused.
    clock.advance(seconds(200));
    ASSERT_EQ(api.handle("PUT", "/v1/sp/update/man/action/step/", "t",
                         R"({"from_phase":0,"to_phase":1,"step_type":"normal"})")
                  .status,
              200);
    ASSERT_EQ(api.handle("PUT", "/v1/sp/update/auto/action/pause/", "t", "").status, 200);
    before = api.handle("GET", "/v1/sp/update/auto/", "t", "").body;
    listBefore = api.handle("GET", "/v1/sp/update/", "t", "").body;
  }
  // No temporary file may stay beside the finished state file.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto saved = readStateFile(path);
  ASSERT_TRUE(saved);
  // The file carries the service time of its last change, 200 seconds after the start.
  EXPECT_EQ(saved->serviceTime, T0 + seconds(200));
  // A different id source, so the equal bodies below prove that the ids came from the file. The
  // clock is the one from before and still stands at T0 + 200 s.
  Store store(clock, Environment{}, path, IdSource(2));
  store.restore(std::move(*saved));
  Api api(store, ApiOptions{});
  // Compared as text, so the order of the deployments has to survive as well.
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/", "t", "").body, listBefore);
  EXPECT_EQ(api.handle("GET", "/v1/sp/update/auto/", "t", "").body, before);
  // The restored deployments move on from where they were.
  clock.advance(seconds(300));
  auto man = store.find("sp", "man");
  ASSERT_TRUE(man);
  EXPECT_TRUE(man->phases[1].completion.has_value());
  // Rampup was entered at T0 + 200 s and lasts 300 s, so it ends at T0 + 500 s, exactly where the
  // clock now stands.
  EXPECT_EQ(*man->phases[1].completion, T0 + seconds(500));
  EXPECT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("third", false, "db-v2", "db-v1")).status,
            201);
  // The restored store goes on writing to the same file: two deployments from before and one new.
  EXPECT_EQ(readStateFile(path)->deployments.size(), 3u);
}

TEST(SimState, ArmedFailuresSurviveARestart) {
  korvane::testing::TempDir dir;
  const std::string path = dir.file("state.json");
  ManualClock clock(T0);
  {
    Store store(clock, Environment{}, path, IdSource(1));
    Api api(store, ApiOptions{});
    // Neither deployment exists yet, so both failures wait for one with that label. The phase may
    // be a number or a name and is later shown by its name.
    for (const char* body : {R"({"deployment":"nightly","phase":1,"space":"sp","message":"disk full"})",
                             R"({"deployment":"weekly","phase":"test","space":"other"})"})
      ASSERT_EQ(api.handle("POST", "/control/fail", "t", body).status, 200) << body;
  }
  auto saved = readStateFile(path);
  ASSERT_TRUE(saved);
  Store store(clock, Environment{}, path, IdSource(2));
  store.restore(std::move(*saved));
  Api api(store, ApiOptions{});
  // Each comes back with its space, phase and reason.
  EXPECT_EQ(
      json::parse(api.handle("GET", "/control/", "t", "").body)["armed"],
      json::parse(
          R"([{"deployment":null,"label":"nightly","space":"sp","phase":"Rampup","message":"disk full"},)"
          R"({"deployment":null,"label":"weekly","space":"other","phase":"Test","message":""}])"));
  // Automatic, so it moves into Rampup while it is being created and strikes the armed failure
  // there; the answer to the POST already says FAILED.
  const Reply created = api.handle("POST", "/v1/sp/update/", "t", createBody("nightly", true));
  ASSERT_EQ(created.status, 201);
  const json d = json::parse(created.body);
  EXPECT_EQ(d["status"], "FAILED");
  EXPECT_EQ(d["current_phase"], 1);
  EXPECT_EQ(d["status_messages"].back(), "disk full");
  // The other space's is for that space only, and still armed.
  const Reply elsewhere =
      api.handle("POST", "/v1/sp/update/", "t", createBody("weekly", true, "db-v2", "db-v1"));
  ASSERT_EQ(elsewhere.status, 201);
  EXPECT_EQ(json::parse(elsewhere.body)["status"], "IN_PROGRESS");
  // The failure that struck is used up, the one for the other space is left.
  const json armed = json::parse(api.handle("GET", "/control/", "t", "").body)["armed"];
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(armed[0]["space"], "other");
}

TEST(SimState, SeededHistoryIsTheSameEveryTime) {
  // Builds a store of its own per call; the same id source, count and instant must give the same
  // list down to the ids.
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
      // The times compare correctly as text because they share one fixed-width UTC format. A phase
      // that has not started has an empty start time, which sorts before any other.
      const std::string start = phase["start_time"];
      EXPECT_LE(start, formatRfc3339(T0)) << id;
    }
  }
}

TEST(SimState, DamagedFileIsReported) {
  korvane::testing::TempDir dir;
  dir.write("state.json", "{\"format\":1,");
  EXPECT_THROW(readStateFile(dir.file("state.json")), std::runtime_error);
  // A missing file is not an error but an empty result, which keeps a first start apart from
  // damage.
  EXPECT_FALSE(readStateFile(dir.file("missing.json")));
}

TEST_F(SimApi, CreateRefusesWhatARealServiceRefuses) {
  const std::string busy = create("busy", true);  // moves app-1 to app-1-next
  // Leaves out description, algorithm and autotransition, which the service accepts as optional:
  // the same body is answered with 201 further down. The duration of Test can be set, for the
  // negative case.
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
  // Only bodies are listed here; they are sent in the loop below. The two conflicts are with busy,
  // once by its label and once by its group app-1.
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
  // None of the refused requests left a deployment behind.
  EXPECT_EQ(store.size(), 1u);
  // Another space is another world; a finished deployment frees its label and group.
  EXPECT_EQ(call("POST", "/v1/elsewhere/update/", body("busy", "app-1", "app-1-next")).status, 201);
  // 300 + 900 + 300 = 1500 seconds, the exact end of the last phase.
  clock.advance(seconds(1500));
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/busy/").body)["status"], "COMPLETED");
  EXPECT_EQ(call("POST", "/v1/sp/update/", body("busy", "app-1", "app-1-next")).status, 201);
}

TEST_F(SimApi, ReportedTimesAreShiftedToTheClientsClock) {
  // As at --speed 60 after a minute: the service's clock is 59 minutes ahead of the wall clock.
  clock.setWallShift(-seconds(59 * 60));
  create("web", true);
  // Rampup ended after 300 seconds, so Test has been running for 100 and Rampdown has not begun.
  clock.advance(seconds(400));
  const json d = json::parse(call("GET", "/v1/sp/update/web/").body);
  // The creation time as the client's clock reads it. The shift moves the instants and leaves the
  // durations alone: Rampup still lasts 300 seconds.
  const ServiceTime wallT0 = T0 - seconds(59 * 60);
  EXPECT_EQ(d["phases"][1]["start_time"], formatRfc3339(wallT0));
  EXPECT_EQ(d["phases"][1]["completion_time"], formatRfc3339(wallT0 + seconds(300)));
  EXPECT_EQ(d["phases"][2]["start_time"], formatRfc3339(wallT0 + seconds(300)));
  // A phase that has not started has an empty time, which the shift must leave empty.
  EXPECT_EQ(d["phases"][3]["start_time"], "");
  const json list = json::parse(call("GET", "/v1/sp/update/").body);
  EXPECT_EQ(list[d["_id"].get<std::string>()]["phases"][2]["start_time"],
            formatRfc3339(wallT0 + seconds(300)));
  clock.setWallShift(Nanos(0));  // a cached summary follows the shift
  EXPECT_EQ(
      json::parse(call("GET", "/v1/sp/update/").body)[d["_id"].get<std::string>()]["phases"][2]["start_time"],
      formatRfc3339(T0 + seconds(300)));
}

// What a client computes from the reported times (elapsed, remaining, "completed in") and what the
// page shows follow the service's own accounting of each phase: paused time and rollback time are
// not counted in it.
TEST_F(SimApi, PausedAndRollbackTimeIsNotCountedInAPhase) {
  create("web", true);  // Rampup 300 s from T0, Test 900 s
  auto deployment = [&] { return json::parse(call("GET", "/v1/sp/update/web/").body); };
  // The page's view of the same phase; it is read without a token.
  auto pagePhase = [&](int i) {
    return json::parse(call("GET", "/ui/state.json", "", "").body)["deployments"][0]["phases"][i];
  };
  auto put = [&](const std::string& action, const std::string& body = "") {
    ASSERT_EQ(call("PUT", "/v1/sp/update/web/action/" + action + "/", body).status, 200) << action;
  };
  clock.advance(seconds(100));
  // At T0 + 100 s, with 200 s of Rampup left.
  put("pause");
  clock.advance(seconds(300));
  // Paused 100 s into Rampup: it reads as started 100 s ago, however long the pause lasts.
  EXPECT_EQ(deployment()["phases"][1]["start_time"], formatRfc3339(T0 + seconds(300)));
  // The summary in the list has to report the same shifted start as the full record.
  const std::string id = deployment()["_id"];
  EXPECT_EQ(json::parse(call("GET", "/v1/sp/update/").body)[id]["phases"][1]["start_time"],
            formatRfc3339(T0 + seconds(300)));
  EXPECT_EQ(pagePhase(1)["elapsed"], 100.0);
  put("resume");
  // Resumed at T0 + 400 s with 200 s left, Rampup ends at T0 + 600 s; the clock now reads T0 + 650
  // s.
  clock.advance(seconds(250));  // Rampup ends 200 s after the resume
  json d = deployment();
  EXPECT_EQ(d["current_phase"], 2);
  // The start stays at T0 + 300 s, so that completion minus start gives the desired 300 seconds
  // and not the 600 that passed.
  EXPECT_EQ(d["phases"][1]["start_time"], formatRfc3339(T0 + seconds(300)));
  EXPECT_EQ(d["phases"][1]["completion_time"], formatRfc3339(T0 + seconds(600)));
  EXPECT_EQ(d["phases"][2]["start_time"], formatRfc3339(T0 + seconds(600)));
  EXPECT_EQ(pagePhase(1)["elapsed"], 300.0);
  put("abort", R"({"from_phase":2})");  // 50 s into Test
  // Covers the 10 seconds of the rollback and 50 more, none of which may be added to Test's 50.
  clock.advance(seconds(60));
  EXPECT_EQ(deployment()["status"], "ABORTED");
  EXPECT_EQ(pagePhase(2)["elapsed"], 50.0);  // the rollback's 10 s are not Test's
  EXPECT_EQ(pagePhase(1)["elapsed"], 300.0);
}

TEST_F(SimApi, ControlsFailADeploymentInAPhase) {
  const std::string id = create("web", true);  // Rampup until 300 s, then Test
  auto fail = [&](const std::string& body) { return call("POST", "/control/fail", body); };
  // The deployment is still in Rampup, so it stays in progress for now. The armed member is false
  // because the failure was given to an existing deployment and not kept for one to come.
  const Reply now = fail(R"({"deployment":"web","phase":"test","message":"smoke tests failed"})");
  ASSERT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(json::parse(now.body)["armed"], false);
  EXPECT_EQ(json::parse(now.body)["status"], "IN_PROGRESS");
  // One second past the end of Rampup: the deployment fails on entering Test.
  clock.advance(seconds(301));
  json d = json::parse(call("GET", "/v1/sp/update/web/").body);
  EXPECT_EQ(d["status"], "FAILED");
  EXPECT_EQ(d["current_phase"], 2);
  EXPECT_EQ(d["status_messages"].back(), "smoke tests failed");

  // Armed for a deployment a pipeline has yet to create: it fails when it reaches the phase, which
  // for Initial is at its creation, before an automatic deployment moves on into Rampup.
  // A phase by its number, as a JSON number or as text.
  for (const auto& [phase, given, label] :
       {std::tuple{1, json(1), "nightly"}, std::tuple{0, json("0"), "at-once"}}) {
    SCOPED_TRACE(label);
    const Reply armed = fail(json{{"deployment", label}, {"phase", given}}.dump());
    ASSERT_EQ(armed.status, 200);
    EXPECT_EQ(json::parse(armed.body)["armed"], true);
    // The label serves as the original group too, so each deployment made here has groups of its
    // own.
    const Reply created =
        call("POST", "/v1/sp/update/", createBody(label, true, label + std::string("-b"), label));
    ASSERT_EQ(created.status, 201);
    const json made = json::parse(created.body);
    EXPECT_EQ(made["status"], "FAILED");
    EXPECT_EQ(made["current_phase"], phase);
    // It fails on entry, so the phase ends at the instant it began.
    EXPECT_EQ(made["phases"][phase]["completion_time"], made["phases"][phase]["start_time"]);
  }

  // Each refusal names what is wrong, and what may be given.
  const std::string phases = "\"phase\" must be initial, rampup, test or rampdown (or 0 to 3)";
  // Final is a known phase but not one to fail in, so its name and its number 4 get this message,
  // whereas 5 gets the general one.
  const std::string final = "A deployment cannot fail in phase Final";
  struct Case {
    std::string body;
    int status;
    std::string message;  // its start
  };
  for (const Case& c :
       {Case{R"({"deployment":"web"})", 400, phases},
        Case{R"({"deployment":"x","phase":"ramp-up"})", 400, phases + ", not ramp-up"},
        Case{R"({"deployment":"x","phase":5})", 400, phases + ", not 5"},
        Case{R"({"deployment":"x","phase":"-1"})", 400, phases + ", not -1"},
        Case{R"({"deployment":"x","phase":true})", 400, phases + ", not true"},
        Case{R"({"deployment":"x","phase":"final"})", 400, final},
        Case{R"({"deployment":"x","phase":"4"})", 400, final},
        Case{R"({"phase":"test"})", 400, "\"deployment\" must name the deployment: its label or id"},
        Case{R"({"deployment":"","phase":2})", 400, "\"deployment\" must name the deployment"},
        Case{"[1]", 400, "The request body must be a JSON object"},
        Case{R"({"deployment":")" + id + R"(","phase":"rampdown"})", 409, ""}}) {  // failed already
    SCOPED_TRACE(c.body);
    const Reply r = fail(c.body);
    EXPECT_EQ(r.status, c.status);
    // Compared up to the length of the expected text. For the deployment that has already failed
    // this text is empty and matches any message, so that case checks its status alone.
    EXPECT_EQ(json::parse(r.body)["message"].get<std::string>().substr(0, c.message.size()), c.message);
  }
  // A known path with the wrong method gives 405, an unknown control 404.
  EXPECT_EQ(call("GET", "/control/fail").status, 405);
  EXPECT_EQ(call("POST", "/control/jump").status, 404);
}

TEST(SimControls, WhatIsSetIsShownAndCanBeUndone) {
  ScaledClock clock(T0, 60.0, T0);
  Store store(clock, Environment{}, "", IdSource(9));
  // The api is given the clock here so that its state can be shown and controlled; without it,
  // requests to control the clock are refused.
  Api api(store, ApiOptions{}, &clock);
  // For requests that must succeed with a JSON answer. Expected refusals go straight to
  // api.handle.
  auto call = [&](const std::string& method, const std::string& target, const std::string& body = "") {
    const Reply r = api.handle(method, target, "t", body);
    EXPECT_LT(r.status, 300) << method << " " << target << ": " << r.body;
    return json::parse(r.body);
  };
  auto ids = [](const json& faults) {
    std::vector<int> out;
    for (const auto& f : faults) out.push_back(f["id"]);
    return out;
  };
  // Several faults at once, echoed as set; one more added; one cancelled.
  json set = call("PUT", "/control/fault",
                  R"({"faults":[{"fault":"status=503","message":"down","path":"^PUT ","count":2},)"
                  R"({"fault":"delay=5","skip":1}]})");
  ASSERT_EQ(set["faults"].size(), 2u);
  // What the request leaves out is filled in: the first fault gets a skip of 0, the second a count
  // of -1. The counters start at 0.
  EXPECT_EQ(set["faults"][0], json::parse(R"({"id":1,"fault":"status=503","message":"down","path":"^PUT ",)"
                                          R"("skip":0,"count":2,"matched":0,"injected":0})"));
  EXPECT_EQ(set["faults"][1]["skip"], 1);
  EXPECT_EQ(set["faults"][1]["count"], -1);
  EXPECT_EQ(ids(call("POST", "/control/fault", R"({"fault":"html404"})")["faults"]),
            (std::vector<int>{1, 2, 3}));
  // Ids stay with their faults: after the second is cancelled the third is still 3, and asking for
  // 2 again gives 404.
  EXPECT_EQ(ids(call("DELETE", "/control/fault/2")["faults"]), (std::vector<int>{1, 3}));
  EXPECT_EQ(api.handle("DELETE", "/control/fault/2", "t", "").status, 404);

  // Failures armed for a deployment to come and for one that runs.
  call("POST", "/control/fail", R"({"deployment":"nightly","phase":"test"})");
  ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("web", true)).status, 201);
  call("POST", "/control/fail", R"({"deployment":"web","phase":"rampdown","message":"disk full"})");
  // At speed 60 each real second would add a minute of service time; held, the clock moves only by
  // the advance below.
  clock.hold();
  const json shown = call("GET", "/control/");
  EXPECT_EQ(shown["clock"]["held"], true);
  EXPECT_EQ(shown["clock"]["speed"], 60.0);
  EXPECT_EQ(ids(shown["faults"]), (std::vector<int>{1, 3}));
  ASSERT_EQ(shown["armed"].size(), 2u);
  // No deployment or space is known for a failure that waits for a label, so both are null.
  EXPECT_EQ(shown["armed"][0],
            json::parse(R"({"deployment":null,"label":"nightly","space":null,"phase":"Test",)"
                        R"("message":""})"));
  // For a running deployment the entry names its space, though the request gave only the label.
  EXPECT_EQ(shown["armed"][1]["label"], "web");
  EXPECT_EQ(shown["armed"][1]["space"], "sp");
  EXPECT_EQ(shown["armed"][1]["phase"], "Rampdown");
  EXPECT_EQ(shown["armed"][1]["message"], "disk full");

  // Cancelled, neither strikes.
  EXPECT_EQ(call("DELETE", "/control/fail/nightly")["cancelled"].size(), 1u);
  EXPECT_EQ(call("DELETE", "/control/fail/web")["cancelled"][0]["deployment"],
            shown["armed"][1]["deployment"]);
  EXPECT_EQ(api.handle("DELETE", "/control/fail/web", "t", "").status, 404);
  ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("nightly", true, "db-v2", "db-v1")).status,
            201);
  // Rampdown runs from 1200 to 1500 seconds. The 250 seconds to spare allow for web having been
  // created before the hold: at speed 60 they equal about 4 real seconds.
  clock.advance(seconds(1250));  // both in Rampdown by now
  for (const char* label : {"web", "nightly"}) {
    const json d = call("GET", std::string("/v1/sp/update/") + label + "/");
    EXPECT_EQ(d["current_phase"], 3) << label;
    EXPECT_EQ(d["status"], "IN_PROGRESS") << label;
  }
  EXPECT_EQ(call("GET", "/control/")["armed"], json::array());
  EXPECT_EQ(call("DELETE", "/control/fault")["faults"], json::array());
}

TEST_F(SimApi, ControlsNeedTheTokenThePageDoesNot) {
  ApiOptions withToken;
  withToken.token = "secret";
  Api guarded(store, withToken);
  // A missing and a wrong token are refused alike, and a failure is armed only with the right one.
  EXPECT_EQ(guarded.handle("POST", "/control/fail", "", R"({"deployment":"a","phase":1})").status, 401);
  EXPECT_EQ(guarded.handle("POST", "/control/fail", "bearer guess", R"({"deployment":"a","phase":1})").status,
            401);
  EXPECT_EQ(
      guarded.handle("POST", "/control/fail", "bearer secret", R"({"deployment":"a","phase":1})").status,
      200);
  const Reply page = guarded.handle("GET", "/ui/", "", "");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  // The script is named relative to the page, so it is fetched from /ui/, where it too is served
  // without a token.
  EXPECT_NE(page.body.find("<script src=\"page.js\""), std::string::npos);
  EXPECT_EQ(guarded.handle("GET", "/ui/page.js", "", "").status, 200);
  EXPECT_EQ(guarded.handle("GET", "/ui/secret.txt", "", "").status, 404);
  EXPECT_EQ(guarded.handle("POST", "/ui/state.json", "", "").status, 405);
  // The bare address sends a browser on to the page, with Location as the sole extra header.
  EXPECT_EQ(guarded.handle("GET", "/", "", "").headers, (decltype(page.headers){{"Location", "/ui/"}}));
}

TEST_F(SimApi, PageStateShowsEachDeploymentPhaseByPhase) {
  // The label contains markup on purpose: the service passes it on unchanged in the JSON.
  create("<b>web</b>", true);
  // Not automatic, so it stays in Initial however far the clock is advanced.
  create("db", false, "other");
  clock.advance(seconds(450));  // the automatic one: Rampup done, half of the 900 s of Test
  const json state = json::parse(call("GET", "/ui/state.json", "", "").body);
  EXPECT_EQ(state["full"], true);
  // Service time goes to the page as seconds since the epoch: T0 plus the 450 advanced.
  EXPECT_EQ(state["clock"]["service"], 1'800'000'450.0);
  EXPECT_EQ(state["clock"]["speed"], 1.0);
  EXPECT_EQ(state["note"], "");  // no fast clock
  EXPECT_EQ(state["controls"]["faults"], json::array());
  ASSERT_EQ(state["deployments"].size(), 2u);
  const json& d = state["deployments"][0];
  EXPECT_EQ(d["space_id"], "sp");
  EXPECT_EQ(d["label"], "<b>web</b>");  // the page shows it as text
  EXPECT_EQ(d["status"], "IN_PROGRESS");
  EXPECT_EQ(d["running"], true);
  EXPECT_EQ(d["a"], json::parse(R"({"label":"app-1","size":3,"initial":3})"));
  std::vector<std::string> states;
  for (const auto& p : d["phases"]) states.push_back(p["state"]);
  EXPECT_EQ(states, (std::vector<std::string>{"done", "done", "active", "pending", "pending"}));
  // Of the 450 seconds, 300 belong to Rampup and the remaining 150 to Test, measured against its
  // desired 900.
  EXPECT_EQ(d["phases"][1]["elapsed"], 300.0);
  EXPECT_EQ(d["phases"][2]["elapsed"], 150.0);
  EXPECT_EQ(d["phases"][2]["desired"], 900);
  const json& manual = state["deployments"][1];
  // Initial counts as done while it waits for a step, and the deployment as not running, so no
  // time elapses in it.
  EXPECT_EQ(manual["phases"][0]["state"], "done");  // waits in Initial for a step
  EXPECT_EQ(manual["running"], false);
}

// A page that has seen the state is sent only what changed since: nothing, while nothing changes.
TEST_F(SimApi, PageStateGivesOnlyWhatChangedSinceTheRevisionThePageHas) {
  const std::string web = create("web", true);
  const std::string db = create("db", true);
  auto state = [&](const std::string& since) {
    return json::parse(call("GET", "/ui/state.json" + since, "", "").body);
  };
  // Without a revision the whole state is sent, together with the revision to ask from next time.
  const json first = state("");
  const std::string seen = "?since=" + std::to_string(first["revision"].get<long long>());
  json next = state(seen);
  EXPECT_EQ(next["full"], false);
  EXPECT_EQ(next["deployments"], json::array());
  EXPECT_EQ(next["revision"], first["revision"]);
  clock.advance(seconds(50));  // no event yet: the page moves the running phases on by itself
  EXPECT_EQ(state(seen)["deployments"], json::array());
  // 110 seconds in total, and an instance starts after each 100: this is an event in both
  // deployments, so both are sent again.
  clock.advance(seconds(60));  // the first instance of each successor group has started
  next = state(seen);
  EXPECT_EQ(next["deployments"].size(), 2u);
  ASSERT_EQ(call("PUT", "/v1/sp/update/db/action/abort/", R"({"from_phase":1})").status, 200);
  clock.advance(seconds(10));
  ASSERT_EQ(call("DELETE", "/v1/sp/update/db/").status, 204);
  // web is absent because its next instance is due at 200 seconds and the clock stands at 120. db
  // was aborted and deleted in between and appears as a removed id, not as a deployment.
  const json after = state("?since=" + std::to_string(next["revision"].get<long long>()));
  EXPECT_EQ(after["deployments"], json::array());
  EXPECT_EQ(after["removed"], json::array({db}));
  // A revision this service never gave (one of a service before a restart) gets everything.
  for (const char* other : {"?since=1", "?since=99999999999999999", "?since=x"}) {
    const json full = state(other);
    EXPECT_EQ(full["full"], true) << other;
    // Only web is left; a full answer replaces what the page had, so db need not be named.
    ASSERT_EQ(full["deployments"].size(), 1u) << other;
    EXPECT_EQ(full["deployments"][0]["id"], web) << other;
  }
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
  // At speed 60 these 20 ms would add 1.2 seconds of service time if the hold did not work.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.now(), at);
  ASSERT_EQ(post(R"({"action":"advance","seconds":90})").status, 200);
  // Exact because the clock is held: the 90 seconds are all that has been added.
  EXPECT_EQ(clock.now(), at + seconds(90));
  const Reply state = api.handle("GET", "/control/clock", "t", "");
  EXPECT_EQ(json::parse(state.body)["service_time"], formatRfc3339(at + seconds(90)));
  // The wall clock went on while the service's stood still: reported times move back accordingly.
  const Nanos shift = clock.wallShift();  // about -90 s, less what ran at x60 before the hold
  // Real time spent held raises the shift by one second per second; real time before the hold
  // lowers it by 59. The two bounds therefore leave roughly one real second for either.
  EXPECT_LE(shift, -seconds(89));
  EXPECT_GE(shift, -seconds(150));
  EXPECT_EQ(json::parse(post(R"({"action":"release"})").body)["held"], false);
  // Strictly later: time runs again as soon as the clock is released.
  EXPECT_GT(clock.now(), at + seconds(90));
  for (const char* bad :
       {R"({"action":"advance"})", R"({"action":"advance","seconds":-5})", R"({"action":"stop"})"})
    EXPECT_EQ(post(bad).status, 400) << bad;
  // An api made without a clock to control answers 409, as the request itself is well formed.
  Api without(store, ApiOptions{});
  EXPECT_EQ(without.handle("POST", "/control/clock", "t", R"({"action":"hold"})").status, 409);
}

TEST(SimControls, OnlyRequestsForTheServicesOwnAddressAreServed) {
  ManualClock clock(T0);
  Store store(clock, Environment{}, "", IdSource(9));
  Api api(store, ApiOptions{});
  EXPECT_TRUE(api.hostAllowed("anything"));  // before it listens
  // From here on the host must be one of the loopback names, in any case, followed by exactly this
  // port.
  api.setAddress("https", 8443);
  for (const char* host : {"127.0.0.1:8443", "localhost:8443", "LocalHost:8443", "[::1]:8443"})
    EXPECT_TRUE(api.hostAllowed(host)) << host;
  // A missing or different port is refused, and so is a name that merely begins with an accepted
  // one: the whole text has to match.
  for (const char* host : {"", "127.0.0.1", "127.0.0.1:8444", "rebound.example:8443",
                           "localhost.example:8443", "127.0.0.1:8443.example", "[::1]"})
    EXPECT_FALSE(api.hostAllowed(host)) << host;
  // The service information names the service's own page, at the address a browser opens without the
  // service's CA: the page's own plain HTTP port beside HTTPS.
  EXPECT_EQ(json::parse(api.handle("GET", "/v1/info/", "t", "").body)["update_gui_url"],
            "https://127.0.0.1:8443/ui/");
  Api besideHttps(store, ApiOptions{});
  // With a plain HTTP port as the third argument, the page's address uses that port and http
  // instead of 8443 and https.
  besideHttps.setAddress("https", 8443, 8080);
  EXPECT_EQ(json::parse(besideHttps.handle("GET", "/v1/info/", "t", "").body)["update_gui_url"],
            "http://127.0.0.1:8080/ui/");
}

TEST(SimState, RestartResumesServiceTimeAsIfItHadKeptRunning) {
  // The saved service time is an hour ahead of the wall clock at the moment of saving.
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
    // Ten seconds down at speed 60 add 600 seconds, while a held clock stays where it was. Without
    // a saved wall time the later of the saved time and the wall clock is taken, so service time
    // does not run backwards.
    EXPECT_EQ(resumedServiceTime(saved, c.savedWall, c.held, c.wallNow, 60.0), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvane::sim
