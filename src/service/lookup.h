#pragma once
// The two reads that several commands share: one deployment named by the user, and the summaries
// of all deployments of the target space.
#include <string_view>

#include "errors/error.h"
#include "model/records.h"
#include "model/summary_stream.h"
#include "service/exchange.h"

namespace korvane::service {

// GET /update/<labelOrId>/ with the label or id as one path segment. On error the record is
// returned as far as it was filled; callers look only at the error then.
Result<model::Deployment> getDeploymentByLabelOrId(const Exchange& exchange, std::string_view labelOrId);

// GET /update/: each summary of the answer handed to visit while the answer arrives (see
// SummaryStream), on a thread of its own; all visits are over when this returns. A deployment of the
// list that takes more than one record may (kRecordAnswerLimit) fails the read. On error, the caller
// drops what it was given.
MaybeError readDeploySummaries(const Exchange& exchange, const model::SummaryStream::Visit& visit,
                               model::SummaryStream::Reading reading = model::SummaryStream::Reading::Whole);

}  // namespace korvane::service
