#include "service/lookup.h"

#include "model/list_answer_reader.h"
#include "model/records_json.h"
#include "service/path_segment.h"
#include "service/request.h"

namespace korvane::service {

Result<model::Deployment> getDeploymentByLabelOrId(const Exchange& exchange, std::string_view labelOrId) {
  Result<model::Deployment> result;
  auto sent =
      doRequest(exchange, ActionGet, "/update/" + pathSegment(labelOrId) + "/", decodeInto(result.value));
  result.err = std::move(sent.err);
  return result;
}

MaybeError readDeploySummaries(const Exchange& exchange, const model::SummaryStream::Visit& visit,
                               model::SummaryStream::Reading reading) {
  // The visits run on the answer's reading thread, and are all over when finish returns.
  model::ListAnswerReader answer(visit, reading, kRecordAnswerLimit);
  const StreamDecoder decoder{[&](std::string_view bytes) { return answer.feed(bytes); },
                              [&] { return answer.finish(); }};
  return doRequest(exchange, ActionGet, "/update/", decoder, kListAnswerLimit).err;
}

}  // namespace korvane::service
