#pragma once
// What every exchange with the deployment service needs to know of the invocation, made once by the
// command after option processing. The trace is the process's own (output/trace.h): option
// processing switches it before this record is made.
#include <string>

namespace korvane::service {

struct Exchange {
  std::string serviceEndpoint;  // scheme://host[:port] of the service, without "/v1"
  std::string accessToken;      // the Authorization header's value, as the host gave it
  std::string spaceGuid;        // the target space's id; empty for requests outside a space
  std::string locale;           // the locale chosen for this run; empty sends no Accept-Language
};

}  // namespace korvane::service
