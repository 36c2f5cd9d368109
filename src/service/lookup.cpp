/*
 * Fetches one deployment by label or id, or the whole list as a stream. For the list, received
 * bytes go to a splitter, its parts to a background reader, and the stream read there calls the
 * visitor; getDeploySummaries gathers those visits into a vector.
 */
#include "service/lookup.h"

#include "model/records_json.h"
#include "service/path_segment.h"
#include "service/request.h"
#include "threads/background_worker.h"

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
  // Declared before the reader, whose function refers to it: locals are destroyed in reverse
  // order, so the stream outlives the reader. Whatever visit touches must be left alone until this
  // function returns, as visits can run on the reader's thread.
  model::SummaryStream stream(visit, model::SummaryStream::kBatchBytes, reading);
  // A long answer is cut into parts as it arrives, and the parts are read on a thread of their own
  // meanwhile: the visits run there, and are all over when finish returns.
  threads::BackgroundWorker<model::ListPart> reader([&](model::ListPart& part) { stream.read(part); });
  model::ListSplitter splitter(
      [&](model::ListPart&& part) {
        if (part.last) {
          reader.finish(std::move(part));
        } else {
          reader.push(std::move(part));
        }
      },
      model::SummaryStream::kBatchBytes);
  // The splitter must finish before the stream, so that the last part has been read when
  // stream.finish gives its result.
  const StreamDecoder decoder{[&](std::string_view bytes) { splitter.feed(bytes); },
                              [&] {
                                splitter.finish();
                                return stream.finish();
                              }};
  return doRequest(exchange, ActionGet, "/update/", decoder, kListAnswerLimit).err;
}

Result<std::vector<model::DeploySummary>> getDeploySummaries(const Exchange& exchange) {
  Result<std::vector<model::DeploySummary>> result;
  model::SummaryList list;
  result.err = readDeploySummaries(
      exchange, [&](std::size_t slot, model::DeploySummary* summary) { list.take(slot, summary); });
  // Visits may have run before an error came up, so a partly filled list is dropped.
  if (!result.err) {
    result.value = list.release();
  }
  return result;
}

}  // namespace korvane::service
