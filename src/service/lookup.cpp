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

Result<std::vector<model::DeploySummary>> getDeploySummaries(MultiCmd& cmd) {
  Result<std::vector<model::DeploySummary>> result;
  auto sent = doRequest(
      cmd, ActionGet, "/update/",
      [&](std::string& body) { return model::decodeDeploySummaries(std::move(body), result.value); },
      std::nullopt, kListAnswerLimit);
  if (sent.err) {
    result.value.clear();
    result.err = std::move(sent.err);
  }
  return result;
}

}  // namespace korvane::service
