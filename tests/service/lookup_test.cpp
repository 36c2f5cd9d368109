/*
 * Checks how a deployment is looked up by label or id and how the summary list is read, against a
 * local server with canned answers. Tests register an answer on server_, call the lookup through
 * exchange_, and compare the decoded records, the error text or the request target. The fixture's
 * space "G" is part of the paths, so answers are registered under "/v1/G/update/".
 */
#include <gtest/gtest.h>

#include "http/test_server.h"
#include "model/summary_list.h"
#include "service/lookup.h"
#include "ui/color.h"

namespace korvane::service {
namespace {

using testing::TestServer;
using testing::TrustTestCa;

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::setColorEnabledForTesting(false);
    exchange_.spaceGuid = "G";
  }

  TrustTestCa trust_;
  TestServer server_;
  service::Exchange exchange_ = testing::makeExchange(server_.endpoint());
};

TEST_F(Lookup, TheLabelTravelsAsOnePathSegment) {
  // The answer is registered under the decoded path, while the recorded target keeps its escapes:
  // the label's slash must arrive as %2F or it would split the segment.
  server_.answer("/v1/G/update/my label/with?odd#chars%/", {200, R"({"_id":"d-7","current_phase":3})"});
  auto got = getDeploymentByLabelOrId(exchange_, "my label/with?odd#chars%");
  ASSERT_FALSE(got.err) << got.err->text();
  EXPECT_EQ(got.value.Id, "d-7");
  EXPECT_EQ(got.value.CurrentPhase, model::PhaseRampdown);
  ASSERT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(server_.received()[0].target, "/v1/G/update/my%20label%2Fwith%3Fodd%23chars%25/");

  // Unescaped, ".." would be a step up in the path and could be resolved away.
  auto dots = getDeploymentByLabelOrId(exchange_, "..");
  EXPECT_EQ(server_.received().back().target, "/v1/G/update/%2E%2E/");
}

TEST_F(Lookup, AnUnknownLabelGivesTheServiceMessage) {
  server_.answer("/v1/G/update/nope/", {404, R"({"message":"Deployment nope not found"})"});
  auto got = getDeploymentByLabelOrId(exchange_, "nope");
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.err->text(), "Deployment nope not found");
}

TEST_F(Lookup, SummariesComeInTheOrderOfTheResponse) {
  // Summaries arrive one by one with a slot number, and the list is released after an error too.
  const auto read = [&] {
    testing::SummaryList list;
    Result<std::vector<model::DeploySummary>> result;
    result.err = readDeploySummaries(
        exchange_, [&](std::size_t slot, model::DeploySummary* summary) { list.take(slot, summary); });
    result.value = list.release();
    return result;
  };
  server_.answer("/v1/G/update/", {200, R"({"zeta":{"_id":"1","label":"z"},"alpha":{"_id":"2"},)"
                                        R"("gone":null,"num":5})"});
  auto got = read();
  ASSERT_FALSE(got.err);
  ASSERT_EQ(got.value.size(), 3u);
  // "zeta" stays ahead of "alpha", so the keys are not sorted.
  EXPECT_EQ(got.value[0].Id, "1");
  EXPECT_EQ(got.value[0].Label, "z");
  EXPECT_EQ(got.value[1].Id, "2");
  EXPECT_EQ(got.value[2].Id, "");

  server_.answer("/v1/G/update/", {200, "{}"});
  got = read();
  EXPECT_FALSE(got.err);
  EXPECT_TRUE(got.value.empty());

  server_.answer("/v1/G/update/", {503, R"({"message":"maintenance"})"});
  got = read();
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.err->text(), "maintenance");
}

}  // namespace
}  // namespace korvane::service
