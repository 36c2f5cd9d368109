// Which of several faults a request meets: tried in the order they were set, each counting only the
// requests that reach it.
#include <gtest/gtest.h>

#include "faults.h"

namespace korvane::sim {
namespace {

Fault faultOf(const std::string& kind, const std::string& pattern, long long skip = 0, long long count = -1) {
  auto f = parseFaultKind(kind);
  EXPECT_TRUE(f) << kind;
  f->pattern = pattern;
  f->skip = skip;
  f->count = count;
  return *f;
}

// The fault each request meets ("-": none).
std::vector<std::string> met(FaultPlan& plan, const std::vector<std::string>& requests) {
  std::vector<std::string> out;
  for (const std::string& r : requests) {
    const auto space = r.find(' ');
    const auto f = plan.take(r.substr(0, space), r.substr(space + 1));
    out.push_back(f ? f->spec : "-");
  }
  return out;
}

TEST(SimFaultPlan, TheFirstFaultThatTakesARequestIsInjected) {
  FaultPlan plan;
  plan.replace({faultOf("status=503", "^PUT ", 1, 1), faultOf("html404", "")});
  EXPECT_EQ(met(plan, {"GET /v1/a/", "PUT /v1/b/", "PUT /v1/c/", "PUT /v1/d/"}),
            (std::vector<std::string>{"html404", "html404", "status=503", "html404"}));
  const auto faults = plan.list();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].matched, 3);
  EXPECT_EQ(faults[0].injected, 1);
  EXPECT_EQ(faults[1].matched, 3);  // the one the first took did not reach it
  EXPECT_EQ(faults[1].injected, 3);
}

TEST(SimFaultPlan, FaultsAreAddedAndCancelledByTheirIds) {
  FaultPlan plan(faultOf("delay=1", "^GET "));
  EXPECT_EQ(plan.add(faultOf("html404", "^PUT ")), 2);
  EXPECT_TRUE(plan.remove(1));
  EXPECT_FALSE(plan.remove(1));
  EXPECT_EQ(met(plan, {"GET /v1/", "PUT /v1/"}), (std::vector<std::string>{"-", "html404"}));
  EXPECT_THROW(plan.replace({faultOf("html404", "(")}), std::regex_error);
  EXPECT_EQ(plan.list().size(), 1u);  // a refused set leaves the faults as they were
  plan.replace({});
  EXPECT_EQ(met(plan, {"PUT /v1/"}), (std::vector<std::string>{"-"}));
  EXPECT_EQ(plan.add(faultOf("html404", "")), 3);  // ids are not used twice
}

}  // namespace
}  // namespace korvane::sim
