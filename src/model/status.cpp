#include "model/status.h"

#include "model/records.h"
#include "text/ascii.h"

namespace korvane::model {

std::string DeploymentStatus(const Deployment& deployment) {
  std::string status = text::asciiLower(deployment.Status);
  if (status == "aborting") {
    return "rolling back";
  }
  if (status == "aborted") {
    return "rolled back";
  }
  return status;
}

Result<std::string> ParseStatus(std::string_view statusAsStringParam) {
  const std::string_view s = statusAsStringParam;
  if (s.empty()) {
    return {"", std::nullopt};
  }
  // The underscore forms are the ones users are shown as allowed values; the spaced forms are the
  // ones the status column shows. Both are accepted.
  if (s == "rolling back" || s == "rolling_back") {
    return {"ABORTING", std::nullopt};
  }
  if (s == "rolled back" || s == "rolled_back") {
    return {"ABORTED", std::nullopt};
  }
  if (s == "in_progress" || s == "failed" || s == "paused" || s == "completed") {
    return {text::asciiUpper(s), std::nullopt};
  }
  return {"unknown", Error("Could not parse status string (" + std::string(s) + ")")};
}

bool HasStatus(const Deployment& deployment, std::string_view serviceStatus) {
  return text::asciiUpper(deployment.Status) == serviceStatus;
}

std::vector<std::string> statusValuesAllowed() {
  return {Statuses.begin(), Statuses.end()};
}

}  // namespace korvane::model
