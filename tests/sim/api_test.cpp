// The service's REST answers: routing on the raw path, token check, status codes, error bodies, label
// lookup, the list object and the state file across a restart.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "http_api.h"
#include "seed.h"
#include "support/child_process.h"

namespace korvane::sim {
namespace {

using nlohmann::json;

const ServiceTime T0 = fromEpochNanos(1'800'000'000LL * 1'000'000'000LL);

std::string createBody(const std::string& label, bool automatic = false,
                       const std::string& groupB = "web-v2") {
  return json{{"phases",
               {{{"desired_duration", 300}, {"id", 1}},
                {{"desired_duration", 900}, {"id", 2}},
                {{"desired_duration", 300}, {"id", 3}}}},
              {"description", ""},
              {"label", label},
              {"group_A", "web-v1"},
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
  std::string create(const std::string& label, bool automatic = false, const std::string& space = "sp") {
    Reply r = call("POST", "/v1/" + space + "/update/", createBody(label, automatic));
    EXPECT_EQ(r.status, 201) << r.body;
    return json::parse(r.body).at("_id").get<std::string>();
  }

  ManualClock clock;
  Store store;
  Api api;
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
  clock.advance(seconds(1));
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
  options.listBody = "{\"made\":\"elsewhere\"}";
  Api api(store, options);
  const Reply created = api.handle("POST", "/v1/sp/update/", "bearer t", createBody("web"));
  EXPECT_EQ(created.status, 201);
  for (const char* space : {"sp", "other"}) {
    const Reply r = api.handle("GET", std::string("/v1/") + space + "/update/", "bearer t", "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, *options.listBody);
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
    ASSERT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("auto", true, "web-v3")).status, 201);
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
  EXPECT_EQ(api.handle("POST", "/v1/sp/update/", "t", createBody("third")).status, 201);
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

}  // namespace
}  // namespace korvane::sim
