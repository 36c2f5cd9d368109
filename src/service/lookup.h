#pragma once
// The two reads that several commands share: one deployment named by the user, and the summaries
// of all deployments of the target space.
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "model/records.h"
#include "model/summary_stream.h"
#include "service/exchange.h"

namespace korvane::service {

// GET /update/<labelOrId>/ with the label or id as one path segment. On error the record is
// returned as far as it was filled; callers look only at the error then.
Result<model::Deployment> getDeploymentByLabelOrId(const Exchange& exchange, std::string_view labelOrId);

// GET /update/: one summary per member of the response object, in the order of the response
// (members whose value is null are left out). On error, no list.
Result<std::vector<model::DeploySummary>> getDeploySummaries(const Exchange& exchange);

// The same read handing each summary to visit while the answer arrives (see SummaryStream). On
// error, the caller drops what it was given.
MaybeError readDeploySummaries(const Exchange& exchange, const model::SummaryStream::Visit& visit,
                               model::SummaryStream::Reading reading = model::SummaryStream::Reading::Whole);

}  // namespace korvane::service
