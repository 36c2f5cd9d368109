#pragma once
// Deployment statuses: the service writes them in upper case ("IN_PROGRESS", "ABORTING"), users read
// and type a lower-case form ("in_progress", "rolling back").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace korvane::model {

struct Deployment;

// The statuses users are shown as the values they may wait for, in this order.
inline constexpr std::array<std::string_view, 6> Statuses = {"in_progress",  "paused",      "completed",
                                                             "rolling_back", "rolled_back", "failed"};

// The deployment's status in user form: lower case, with "aborting" shown as "rolling back" and
// "aborted" as "rolled back". Unknown statuses pass through lower-cased.
std::string DeploymentStatus(const Deployment& deployment);

// The service form of a status the user typed (exact, case-sensitive): "" for "", "ABORTING" for
// "rolling back" or "rolling_back", "ABORTED" for "rolled back" or "rolled_back", the upper case of
// "in_progress", "failed", "paused", "completed". Anything else: "unknown" and an error.
Result<std::string> ParseStatus(std::string_view statusAsStringParam);

// True when the deployment's Status, in upper case, is serviceStatus (a status in service form, as
// ParseStatus gives it): so "rolled_back", "rolled back" and a service "ABORTED" or "aborted" agree.
bool HasStatus(const Deployment& deployment, std::string_view serviceStatus);

// Statuses as a list of texts, for the allowed-values messages.
std::vector<std::string> statusValuesAllowed();

}  // namespace korvane::model
