// Fuzz entry: any bytes as a response body of the service, decoded as each record the service sends
// (deployment, deployment list, single summary, server information, error body), and the decoded
// records through the labels and time computations that show them. Every path must end with a value
// or an error, never a crash, undefined behaviour or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/list_answer_reader.h"
#include "model/records_json.h"
#include "render/labels.h"
#include "render/time_remaining.h"

namespace {

using namespace korvane;
using namespace korvane::render;

// A fixed clock, so that an input behaves the same on every run.
const time::Instant kNow = *time::parseRfc3339("2026-06-01T12:00:00Z");

void showSummary(const model::DeploySummary& summary) {
  (void)ColoredDeploySummaryStatus(summary);
  (void)PhaseLabel(summary);
  std::string groupLabel;
  AppendDeploySummaryGroupLabel(groupLabel, summary.GroupA, summary);
  (void)SummarySizeIndicator(summary.GroupB);
  (void)GetTimeRemaining(summary, kNow);
  (void)GetTimeRemainingMessage2(summary, kNow);
}

void showDeployment(const model::Deployment& deployment) {
  (void)ColoredDeploymentStatus(deployment);
  (void)PhaseTypeLabel(deployment.CurrentPhase);
  (void)DeploymentGroupLabel(deployment.GroupA, deployment);
  (void)SizeIndicator(deployment.GroupB);
  for (std::int64_t phase = -1; phase <= 5; ++phase) (void)PhaseStatusIndicator(phase, deployment, kNow);
  (void)PhaseStatusIndicator(deployment.CurrentPhase, deployment, kNow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);

  model::Deployment deployment;
  if (!model::decodeJson(body, deployment)) showDeployment(deployment);

  model::DeploySummary summary;
  if (!model::decodeJson(body, summary)) showSummary(summary);

  // The list as the plug-in reads it while it arrives, small parts arriving a few bytes at a time so
  // that short inputs are cut too.
  model::ListAnswerReader list(
      [](std::size_t, model::DeploySummary* visited) {
        if (visited != nullptr) showSummary(*visited);
      },
      model::SummaryStream::Reading::Whole, /*memberLimit=*/1 << 20, /*partBytes=*/64);
  bool refused = false;
  for (std::size_t at = 0; at < body.size() && !refused; at += 7) {
    refused = list.feed(std::string_view(body).substr(at, 7)).has_value();
  }
  if (!refused) (void)list.finish();

  model::UpdateServerInfo info;
  (void)model::decodeJson(body, info);
  model::UpdateServerError error;
  (void)model::decodeJson(body, error);
  return 0;
}
