#include "service/lookup.h"

#include "model/records_json.h"
#include "service/path_segment.h"
#include "service/request.h"

namespace korvane::service {

Result<model::Deployment> getDeploymentByLabelOrId(MultiCmd& cmd, std::string_view labelOrId) {
  Result<model::Deployment> result;
  auto sent = doRequest(cmd, ActionGet, "/update/" + pathSegment(labelOrId) + "/",
                        decodeInto(result.value));
  result.err = std::move(sent.err);
  return result;
}

MaybeError readDeploySummaries(MultiCmd& cmd, const model::SummaryStream::Visit& visit,
                               model::SummaryStream::Reading reading) {
  model::SummaryStream stream(visit, model::SummaryStream::kBatchBytes, reading);
  const StreamDecoder decoder{[&](std::string_view bytes) { stream.feed(bytes); },
                              [&] { return stream.finish(); }};
  return doRequest(cmd, ActionGet, "/update/", decoder, kListAnswerLimit).err;
}

Result<std::vector<model::DeploySummary>> getDeploySummaries(MultiCmd& cmd) {
  Result<std::vector<model::DeploySummary>> result;
  model::SummaryList list;
  result.err = readDeploySummaries(
      cmd, [&](std::size_t slot, model::DeploySummary* summary) { list.take(slot, summary); });
  if (!result.err) {
    result.value = list.release();
  }
  return result;
}

}  // namespace korvane::service
