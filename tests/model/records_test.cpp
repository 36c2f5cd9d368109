/*
 * Checks how JSON bodies become model records and how request records become JSON text. Single
 * records go through decodeJson into a new object; list answers go through testing::readList,
 * which feeds a ListAnswerReader and gathers the summaries by slot. Requests go the other way
 * through encodeJson and are compared as text, so member order counts. Apart from the cut-off
 * bodies, failures are compared by their full message, so a change of wording fails here. The
 * tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include "model/records_json.h"
#include "model/summary_list.h"

namespace korvane::model {
namespace {

// Maps "no error" to a fixed word, so one string comparison covers success and failure and a
// mismatch prints the real message.
std::string errorText(const MaybeError& err) {
  return err ? err->text() : "<none>";
}

// Decoded whole by one test and cut at many lengths by another. group_B omits uri and mapped, and
// the second phase omits completion_time, to show the defaults; future_member holds a nested
// object and array that must be skipped without an error.
const char* const kFullDeployment = R"({
  "_id": "dep-1", "org_id": "o-1", "org": "acme", "space_id": "s-1", "space": "dev",
  "backends": {"nubivex_backend": "nbx", "type": "CF", "cloud_backend": "eu"},
  "cloud_backend": "eu-de", "label": "blue", "description": "the blue one",
  "autotransition": true, "status": "IN_PROGRESS", "current_phase": 2,
  "routes": ["a.example.com", "b.example.com"],
  "group_A": {"guid": "g-a", "uri": "u-a", "label": "web-v1", "initial_size": 4,
              "current_size": 2, "mapped": true},
  "group_B": {"guid": "g-b", "label": "web-v2", "initial_size": 0, "current_size": 4},
  "phases": [{"id": 1, "start_time": "2024-05-01T10:00:00Z",
              "completion_time": "2024-05-01T10:05:00.123Z", "desired_duration": 300},
             {"id": 2, "start_time": "2024-05-01T10:05:00Z", "desired_duration": 600}],
  "algorithm": "rorb", "status_messages": ["scaling"], "future_member": {"x": [1]}
})";

TEST(Records, DeploymentDecodesEveryMember) {
  Deployment d;
  ASSERT_EQ(errorText(decodeJson(kFullDeployment, d)), "<none>");
  EXPECT_EQ(d.Id, "dep-1");
  EXPECT_EQ(d.OrgId, "o-1");
  EXPECT_EQ(d.Org, "acme");
  EXPECT_EQ(d.SpaceId, "s-1");
  EXPECT_EQ(d.Space, "dev");
  EXPECT_EQ(d.Backends.NubivexBackend, "nbx");
  EXPECT_EQ(d.Backends.Type, "CF");
  EXPECT_EQ(d.Backends.CloudBackend, "eu");
  // cloud_backend occurs both inside backends ("eu") and at the top level ("eu-de"); the differing
  // values would expose a mix-up.
  EXPECT_EQ(d.CloudBackend, "eu-de");
  EXPECT_EQ(d.Label, "blue");
  EXPECT_EQ(d.Description, "the blue one");
  EXPECT_TRUE(d.AutoTransition);
  EXPECT_EQ(d.Status, "IN_PROGRESS");
  EXPECT_EQ(d.CurrentPhase, PhaseTest);
  EXPECT_EQ(d.Routes, (std::vector<std::string>{"a.example.com", "b.example.com"}));
  EXPECT_EQ(d.GroupA.Guid, "g-a");
  EXPECT_EQ(d.GroupA.Uri, "u-a");
  EXPECT_EQ(d.GroupA.Label, "web-v1");
  EXPECT_EQ(d.GroupA.InitialSize, 4);
  EXPECT_EQ(d.GroupA.CurrentSize, 2);
  EXPECT_TRUE(d.GroupA.Mapped);
  EXPECT_EQ(d.GroupB.Label, "web-v2");
  EXPECT_EQ(d.GroupB.CurrentSize, 4);
  EXPECT_FALSE(d.GroupB.Mapped);
  ASSERT_EQ(d.Phases.size(), 2u);
  EXPECT_EQ(d.Phases[0].Id, PhaseRampup);
  EXPECT_EQ(d.Phases[0].StartTime, "2024-05-01T10:00:00Z");
  // Times stay the text that was sent, fraction included; an absent one, as in the second phase,
  // is an empty string.
  EXPECT_EQ(d.Phases[0].CompletionTime, "2024-05-01T10:05:00.123Z");
  EXPECT_EQ(d.Phases[0].DesiredDuration, 300);
  EXPECT_EQ(d.Phases[1].CompletionTime, "");
  EXPECT_EQ(d.Algorithm, "rorb");
  EXPECT_EQ(d.StatusMessages, (std::vector<std::string>{"scaling"}));
}

TEST(Records, DeploymentBodiesThatDecodeOrFail) {
  struct Case {
    const char* name;
    const char* body;
    const char* error;
    // Null for rows where the message alone matters; nullptr makes an empty std::function, which
    // the loop tests before calling.
    std::function<void(const Deployment&)> check;
  };
  const Case cases[] = {
      {"missing members stay empty", R"({"_id":"x"})", "<none>",
       [](const Deployment& d) {
         EXPECT_TRUE(d.StatusMessages.empty());
         EXPECT_EQ(d.GroupB.Label, "");
         EXPECT_EQ(d.GroupB.InitialSize, 0);
         EXPECT_FALSE(d.GroupB.Mapped);
         EXPECT_EQ(d.CurrentPhase, PhaseInitial);
       }},
      {"keys in any case", R"({"_ID":"x","CURRENT_PHASE":3,"Group_a":{"LABEL":"w"}})", "<none>",
       [](const Deployment& d) {
         EXPECT_EQ(d.Id, "x");
         EXPECT_EQ(d.CurrentPhase, PhaseRampdown);
         EXPECT_EQ(d.GroupA.Label, "w");
       }},
      {"nulls are ignored",
       R"({"label":null,"group_A":null,"phases":null,"current_phase":null,"mapped":null})", "<none>",
       [](const Deployment& d) { EXPECT_EQ(d.Label, ""); }},
      {"32-bit bounds", R"({"group_A":{"initial_size":2147483647,"current_size":-2147483648}})", "<none>",
       [](const Deployment& d) {
         // Both ends of the int32 range fit; rows below go one past them, to 2147483648 and
         // -2147483649, and must fail instead of wrapping.
         EXPECT_EQ(d.GroupA.InitialSize, INT32_MAX);
         EXPECT_EQ(d.GroupA.CurrentSize, INT32_MIN);
       }},
      {"phase out of range is kept", R"({"current_phase":9})", "<none>",
       [](const Deployment& d) { EXPECT_EQ(d.CurrentPhase.String(), "9"); }},
      {"phase as text", R"({"current_phase":"2","label":"kept"})",
       "json: cannot unmarshal string into Go struct field Deployment.current_phase of type int64",
       [](const Deployment& d) { EXPECT_EQ(d.Label, "kept"); }},
      {"size beyond 32 bits", R"({"group_B":{"initial_size":2147483648}})",
       "json: cannot unmarshal number 2147483648 into Go struct field Group.group_B.initial_size "
       "of type int32",
       nullptr},
      {"duration beyond 32 bits", R"({"phases":[{"desired_duration":-2147483649}]})",
       "json: cannot unmarshal number -2147483649 into Go struct field PhaseInfo.phases."
       "desired_duration of type int32",
       nullptr},
      {"routes as text", R"({"routes":"a"})",
       "json: cannot unmarshal string into Go struct field Deployment.routes of type []string", nullptr},
      {"flag as number", R"({"autotransition":1})",
       "json: cannot unmarshal number into Go struct field Deployment.autotransition of type bool", nullptr},
      {"array body", "[]", "json: cannot unmarshal array into Go value of type model.Deployment", nullptr},
      {"empty body", "", "unexpected end of JSON input", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record per row, so members set by an earlier body cannot satisfy a later check.
    Deployment d;
    EXPECT_EQ(errorText(decodeJson(c.body, d)), c.error);
    // Runs even when an error was expected: in "phase as text" the wrongly typed current_phase
    // gives an error, yet label, which follows it, must still hold "kept".
    if (c.check) {
      c.check(d);
    }
  }
}

TEST(Records, EveryCutOffBodyFailsCleanly) {
  // A connection that breaks off can leave any prefix of a body; none may decode or crash.
  const std::string full = kFullDeployment;
  for (std::size_t n = 0; n + 1 < full.size(); ++n) {
    // Cutting off nothing but white space leaves a complete body that decodes, so the loop must
    // end there. The constant ends in '}', so this matters once white space follows it.
    if (full.find_first_not_of(" \n", n) == std::string::npos) {
      break;  // only white space is left
    }
    Deployment d;
    EXPECT_TRUE(decodeJson(full.substr(0, n), d)) << n;
    // The cut body becomes the value of "a" in an outer object that is never closed. readList
    // returns the error from feed or, if feed found none, from finish.
    EXPECT_TRUE(testing::readList("{\"a\":" + full.substr(0, n)).err) << n;
  }
}

TEST(Records, ServerInfoAndErrorBodies) {
  UpdateServerInfo info;
  EXPECT_EQ(errorText(decodeJson(
                R"({"cloud_backends":["eu","us"],"version":"2.1","update_gui_url":"https://ui"})", info)),
            "<none>");
  EXPECT_EQ(info.CloudBackends, (std::vector<std::string>{"eu", "us"}));
  EXPECT_EQ(info.Version, "2.1");
  EXPECT_EQ(info.UiEndpoint, "https://ui");

  UpdateServerError e;
  EXPECT_EQ(errorText(decodeJson(R"({"Message":"no such deployment","statusText":"Not Found","moreInfo":"m",)"
                                 R"("exception":"E"})",
                                 e)),
            "<none>");
  EXPECT_EQ(e.Message, "no such deployment");
  EXPECT_EQ(e.StatusText, "Not Found");
  EXPECT_EQ(e.MoreInfo, "m");
  EXPECT_EQ(e.Exception, "E");
  UpdateServerError wrong;
  EXPECT_EQ(errorText(decodeJson(R"({"message":404})", wrong)),
            "json: cannot unmarshal number into Go struct field UpdateServerError.message of type "
            "string");
}

TEST(Records, SummariesKeepTheResponseOrder) {
  // Six members with five distinct names: "n" is null and drops out, leaving z, a, m and z2 at
  // indexes 0 to 3. The first "a" has text where a phase number belongs, which does not fail the
  // whole answer.
  auto read = testing::readList(R"({"z":{"_id":"1","group_A":{"label":"a","current_size":3},)"
                                R"("phases":[{"id":1,"desired_duration":60}],"current_phase":1},)"
                                R"("a":{"_id":"2","current_phase":"bad"},)"
                                R"("n":null, "m":7, "z2":{"_id":"3","routes":["r"]},"a":{"_id":"2b"}})");
  ASSERT_EQ(errorText(read.err), "<none>");
  const auto& list = read.value;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Id, "1");
  EXPECT_EQ(list[0].GroupA.CurrentSize, 3);
  ASSERT_EQ(list[0].Phases.size(), 1u);
  EXPECT_EQ(list[0].Phases[0].DesiredDuration, 60);
  EXPECT_EQ(list[1].Id, "2b");  // a repeated name takes the later value at the first position
  EXPECT_EQ(list[2].Id, "");    // a number gives an empty summary
  EXPECT_EQ(list[3].Routes, (std::vector<std::string>{"r"}));

  read = testing::readList("{}");
  ASSERT_EQ(errorText(read.err), "<none>");
  EXPECT_TRUE(read.value.empty());
  EXPECT_EQ(errorText(testing::readList("[{}]").err),
            "json: cannot unmarshal array into Go value of type map[string]interface {}");
  // Broken syntax inside a member ends the reading with an error, unlike a member of the wrong
  // type such as "m":7 above.
  EXPECT_EQ(errorText(testing::readList(R"({"a":{"_id":[}})").err),
            "invalid character '}' looking for beginning of value");
}

TEST(Records, RequestBodiesWriteEveryMemberInOrder) {
  CmdBegin begin;
  begin.GroupA = "web-v1";
  begin.GroupB = "web-v2";
  begin.Algorithm = "rb";
  // Index 1 is the entry with id 2: a new CmdBegin already holds three phases with ids 1 to 3.
  begin.Phases[1].DesiredDuration = 90;
  EXPECT_EQ(encodeJson(begin),
            R"({"phases":[{"desired_duration":0,"id":1},{"desired_duration":90,"id":2},)"
            R"({"desired_duration":0,"id":3}],"description":"","label":"","group_A":"web-v1",)"
            R"("group_B":"web-v2","algorithm":"rb","autotransition":false})");
  begin.Label = "<a&b>";
  begin.AutoTransition = true;
  // The raw literal keeps its backslashes, so this looks for the six-character escapes that
  // replace <, & and >.
  EXPECT_NE(encodeJson(begin).find(R"("label":"\u003ca\u0026b\u003e")"), std::string::npos);
  EXPECT_NE(encodeJson(begin).find(R"("autotransition":true})"), std::string::npos);

  EXPECT_EQ(encodeJson(CmdStep{PhaseRampup, PhaseTest, "normal"}),
            R"({"from_phase":1,"to_phase":2,"step_type":"normal"})");
  EXPECT_EQ(encodeJson(CmdAbort{PhaseRampdown}), R"({"from_phase":3})");
}

}  // namespace
}  // namespace korvane::model
