#pragma once
// The REST interface of the service under /v1/: service information and, per space, the deployments
// and their actions.
#include <optional>
#include <string>
#include <vector>

#include "reply.h"
#include "store.h"

namespace korvane::sim {

// What the service information tells, and what a list answers.
struct ServiceInfo {
  std::vector<std::string> cloudBackends{"local"};
  std::string version = "1.0.0-sim";
  std::string uiUrl;  // web interface address; empty: the service's own page (its plain HTTP address)
  // When set, every GET of a space's deployment list answers with these bytes, whatever the space
  // holds: benchmarks serve a list answer of their own making.
  std::optional<std::string> listBody;
};

// Answers a request under /v1/ whose token has been checked. `segments` are the percent-decoded
// segments of the path after "/v1/" (none empty), `path` the raw path, `query` the raw query.
Reply serveService(Store& store, const ServiceInfo& info, const std::string& method,
                   const std::vector<std::string>& segments, const std::string& path,
                   const std::string& query, const std::string& body);

}  // namespace korvane::sim
