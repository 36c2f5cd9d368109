// The whole life of deployments driven through the plug-in as the host CLI runs it, against the
// local service: create, advance, pause, resume, rollback and delete, each checked by the requests the
// service received (method, target, body, answer status), the exact output and the exit status.
#include <gtest/gtest.h>

#include "e2e/change_steps.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"

namespace korvane::testing {
namespace {

// Drives the plug-in's change commands through the host emulator and checks each one from both
// ends: what the user sees, and what the local service was asked. A test runs a command on host_,
// compares its output and exit status, then calls served() to compare the requests that command
// caused. Those comparisons are exact, so direct calls on sim_ must not leave entries in the
// request log before the next served(). GoogleTest builds a new fixture for each test, so
// deployments, labels and groups never carry over from one test to another.
class DeploymentLife : public ::testing::Test {
 protected:
  // The tests compare the result with the requests of the latest command alone, so they rely on
  // each call emptying the log.
  std::vector<Served> served() { return takeServed(sim_); }

  // The service's record of a deployment, read straight from its interface.
  std::string record(const std::string& labelOrId) {
    // The argument goes into the path unchanged, so a label must arrive percent-encoded:
    // "web/blue%" is passed as "web%2Fblue%25", since a bare slash would split the path.
    const std::string body = sim_.request("GET", kUpdates + labelOrId + "/").body;
    // Drops the GET made just above, which the next served() would otherwise report as the
    // plug-in's. Pending requests of a command are dropped too, so call served() before record().
    sim_.clearRequests();
    return body;
  }

  // Declared before host_ because members are initialised in this order and host_ is constructed
  // from sim_; destruction runs in reverse.
  SimProcess sim_;
  PluginHost host_{sim_};
};

// The three leading numbers are the rampup, test and rampdown durations in seconds. The label
// holds a slash and a percent sign so that every look-up by label also tests the escaping.
const std::string kManualBody = createBody("0", "0", "0",
                                           R"("description":"","label":"web/blue%","group_A":"web-v1",)"
                                           R"("group_B":"web-v2","algorithm":"rb","autotransition":false)");
// An hour of rampup (3600 s) keeps this deployment in that phase while a whole test runs, although
// it moves on by itself.
const std::string kAutoBody = createBody("3600", "900", "300",
                                         R"("description":"nightly","label":"auto","group_A":"api-v1",)"
                                         R"("group_B":"api-v2","algorithm":"rorb","autotransition":true)");

TEST_F(DeploymentLife, CreateWithDefaultsShowsTheNewDeployment) {
  const ChildResult r = host_.run({"korvane-create", "web-v1", "web-v2"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // With no options given the plug-in fills in 5, 15 and 5 minutes, algorithm rb and automatic
  // transitions.
  const std::string body = createBody("300", "900", "300",
                                      R"("description":"","label":"","group_A":"web-v1","group_B":"web-v2",)"
                                      R"("algorithm":"rb","autotransition":true)");
  EXPECT_EQ(served(), (std::vector<Served>{{"POST", kUpdates, body, 201}}));
  const std::string id = idOf(sim_.request("GET", kUpdates).body);  // the only deployment
  // An automatic deployment has already left Initial when it is shown, hence phase rampup and a
  // percentage. The 0% relies on the view being made early in the 300 s of rampup.
  EXPECT_EQ(r.out,
            indicator("create") +
                "Creating deployment from web-v1 to web-v2 in space space-guid-1, algorithm is 'rb'...\n"
                "OK\n\n"
                "label: \nspace: dev\nroutes: web-v1.apps.korvane.test\nphase: rampup\n"
                "start group: web-v1 cf (3)\nsuccessor group: web-v2 cf (0)\nalgorithm: rb\n"
                "deployment id: " +
                id +
                "\nrampup duration: 0% of 5m\ntest duration: 15m\nrampdown duration: 5m\n"
                "status: in_progress\nstatus messages:\n"
                "Deployment created: web-v1 (3 instances) to web-v2, algorithm rb, automatic transitions\n"
                "Phase Initial completed\nPhase Rampup started\n"
                "\nCreated deployment\n");
}

TEST_F(DeploymentLife, CreateManualRorbWithAnOddLabelThenQuietly) {
  const ChildResult r =
      host_.run({"korvane-create", "web-v1", "web-v2", "--manual", "-a", "rorb", "-l", "web/blue%", "-d",
                 "first try", "-u", "1m", "--test", "1.5h", "-w", "100ms"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Durations are sent as whole seconds: 1m becomes 60, 1.5h becomes 5400, and 100ms, less than
  // one second, becomes 0.
  const std::string body = createBody("60", "5400", "0",
                                      R"("description":"first try","label":"web/blue%","group_A":"web-v1",)"
                                      R"("group_B":"web-v2","algorithm":"rorb","autotransition":false)");
  EXPECT_EQ(served(), (std::vector<Served>{{"POST", kUpdates, body, 201}}));
  const std::string first = idOf(record("web%2Fblue%25"));
  // A manual deployment stays in Initial until it is stepped, so rampup has no percentage and a
  // transition type line appears. The description line appears here because the text is not empty;
  // the defaults test shows none.
  EXPECT_EQ(r.out,
            indicator("create") +
                "Creating deployment from web-v1 to web-v2 in space space-guid-1, algorithm is 'rorb'...\n"
                "OK\n\n"
                "label: web/blue%\ndescription: first try\nspace: dev\nroutes: web-v1.apps.korvane.test\n"
                "phase: initial\nstart group: web-v1 cf (3)\nsuccessor group: web-v2 cf (0)\n"
                "algorithm: rorb\ndeployment id: " +
                first +
                "\ntransition type: manual\n"
                "rampup duration: 1m\ntest duration: 1.5h\nrampdown duration: 0s\n"
                "status: in_progress\nstatus messages:\n"
                "Deployment created: web-v1 (3 instances) to web-v2, algorithm rorb, manual transitions\n"
                "Phase Initial completed; waiting for a step to Rampup\n"
                "\nCreated deployment\n");

  // The service refuses a label (and a group) of an unfinished deployment: the first one goes.
  ASSERT_EQ(sim_.request("DELETE", kUpdates + first + "/?force=true").status, 204);
  // Removes the direct DELETE from the log, so that the quiet create below is seen as exactly one
  // request.
  sim_.clearRequests();
  const ChildResult quiet = host_.run({"korvane-create", "web-v1", "web-v2", "-q", "--label", "web/blue%"});
  EXPECT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  const auto requests = served();
  // Must stop the test on a mismatch, because the next check indexes the first element. Field 2 of
  // a Served is the body.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<2>(requests[0]),
            createBody("300", "900", "300",
                       R"("description":"","label":"web/blue%","group_A":"web-v1","group_B":"web-v2",)"
                       R"("algorithm":"rb","autotransition":true)"));
  // The label now leads to the second deployment, as the first was deleted; the differing ids
  // confirm that this is not the old record.
  const std::string second = idOf(record("web%2Fblue%25"));
  EXPECT_NE(second, first);
  EXPECT_EQ(quiet.out, second + "\n");
}

TEST_F(DeploymentLife, ManualDeploymentAdvancedPhaseByPhaseThenDeleted) {
  // The first served() in the loop expects only the advance command's two requests, so this set-up
  // must leave nothing in the log.
  const std::string id = createDirectly(sim_, kManualBody);
  const std::string label = "web/blue%", lookup = kUpdates + "web%2Fblue%25/",
                    stepPath = kUpdates + id + "/action/step/";
  const std::string advancing = indicator("advance") + actionLine("Advancing", label) + "OK\n";
  // The rows depend on their order: each starts in the phase the previous one reached, from 0 to
  // 4. Either spelling of the force option changes the step type from normal to fast-forward.
  struct Row {
    std::vector<std::string> options;
    std::string body;
  } rows[] = {
      {{}, R"({"from_phase":0,"to_phase":1,"step_type":"normal"})"},
      {{}, R"({"from_phase":1,"to_phase":2,"step_type":"normal"})"},
      {{"-f"}, R"({"from_phase":2,"to_phase":3,"step_type":"fast-forward"})"},
      {{"--force"}, R"({"from_phase":3,"to_phase":4,"step_type":"fast-forward"})"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"korvane-advance", label};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ChildResult r = host_.run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, advancing);
    // Advance first reads the deployment by its escaped label, which yields the id and current
    // phase, then sends the step to the path with that id.
    EXPECT_EQ(served(), (std::vector<Served>{{"GET", lookup, "", 200}, {"PUT", stepPath, row.body, 200}}));
  }
  EXPECT_NE(record(id).find(R"("status":"COMPLETED")"), std::string::npos);

  // The deployment is now in its last phase, so the plug-in reports the error after the GET and
  // sends no PUT.
  const ChildResult final = host_.run({"korvane-advance", label});
  EXPECT_EQ(final.status, 1);
  EXPECT_EQ(final.out,
            indicator("advance") +
                "Error trying to advance phase: Illegal step specification, cannot step from final "
                "phase\n\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"GET", lookup, "", 200}}));

  const ChildResult deleted = host_.run({"korvane-delete", label});
  EXPECT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_EQ(deleted.out, indicator("delete") + actionLine("Deleting", label) +
                             "OK\nSuccessfully deleted deployment (web/blue%)\n");
  // Delete uses the label directly, without a look-up, and a completed deployment needs no force.
  EXPECT_EQ(served(), (std::vector<Served>{{"DELETE", kUpdates + "web%2Fblue%25/", "", 204}}));
  EXPECT_EQ(sim_.request("GET", kUpdates + id + "/").status, 404);
}

TEST_F(DeploymentLife, AutomaticDeploymentPausedResumedRolledBackAndDeleted) {
  const std::string id = createDirectly(sim_, kAutoBody);
  const std::string lookup = kUpdates + "auto/";

  // The look-up shows automatic transitions, so the command stops before any step is sent and the
  // deployment stays in Rampup for the checks below.
  const ChildResult refused = host_.run({"korvane-advance", "auto"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.out,
      indicator("advance") +
          "Error in step command: Must supply -force option when Deployment has autotransition == true\n\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"GET", lookup, "", 200}}));

  const ChildResult paused = host_.run({"korvane-pause", "auto"});
  EXPECT_EQ(paused.status, 0) << paused.out << paused.err;
  EXPECT_EQ(paused.out, indicator("pause") + actionLine("Pausing", "auto") + "OK\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"PUT", kUpdates + "auto/action/pause/", "", 200}}));
  EXPECT_NE(record(id).find(R"("status":"PAUSED")"), std::string::npos);

  // Given an id this time: the same text appears in the output line and in the request path, again
  // without a look-up.
  const ChildResult resumed = host_.run({"korvane-resume", id});
  EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_EQ(resumed.out, indicator("resume") + actionLine("Resuming", id) + "OK\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"PUT", kUpdates + id + "/action/resume/", "", 200}}));

  const ChildResult rolledBack = host_.run({"korvane-rollback", "auto"});
  EXPECT_EQ(rolledBack.status, 0) << rolledBack.out << rolledBack.err;
  // Rollback looks up the label to get the id and phase (1 is Rampup), sends the abort, then reads
  // the deployment again by id for the view it prints.
  EXPECT_EQ(served(),
            (std::vector<Served>{{"GET", lookup, "", 200},
                                 {"PUT", kUpdates + id + "/action/abort/", R"({"from_phase":1})", 200},
                                 {"GET", kUpdates + id + "/", "", 200}}));
  // The messages keep the history in order, including the earlier pause and resume; the refused
  // advance left no trace.
  EXPECT_EQ(rolledBack.out,
            indicator("rollback") + actionLine("Rolling back", "auto") +
                "OK\n"  // the view follows at once
                "label: auto\ndescription: nightly\nspace: dev\nroutes: api-v1.apps.korvane.test\n"
                "phase: rampup\nstart group: api-v1 cf (3)\nsuccessor group: api-v2 cf (0)\n"
                "algorithm: rorb\ndeployment id: " +
                id +
                "\nrampup duration: 0% of 1.0h\ntest duration: 15m\nrampdown duration: 5m\n"
                "status: rolling back\nstatus messages:\n"
                "Deployment created: api-v1 (3 instances) to api-v2, algorithm rorb, automatic "
                "transitions\n"
                "Phase Initial completed\nPhase Rampup started\nPaused in phase Rampup\n"
                "Resumed in phase Rampup\nRollback started in phase Rampup\n");

  // The rollback is still running, so the service answers 409 and the command exits with 1. The
  // status printed as "rolling back" in the view is named ABORTING here.
  const ChildResult unfinished = host_.run({"korvane-delete", "auto"});
  EXPECT_EQ(unfinished.status, 1);
  EXPECT_EQ(unfinished.out, indicator("delete") + actionLine("Deleting", "auto") +
                                "FAILED\nDeployment auto has not finished (status ABORTING); roll it back "
                                "first or delete it with force=true\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"DELETE", lookup, "", 409}}));

  // The option adds force=true to the query of the same DELETE, which the service then accepts
  // although the rollback has not ended.
  const ChildResult forced = host_.run({"korvane-delete", "auto", "-f"});
  EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
  EXPECT_EQ(forced.out, indicator("delete") + actionLine("Deleting", "auto") +
                            "OK\nSuccessfully deleted deployment (auto)\n");
  EXPECT_EQ(served(), (std::vector<Served>{{"DELETE", lookup + "?force=true", "", 204}}));
}

}  // namespace
}  // namespace korvane::testing
