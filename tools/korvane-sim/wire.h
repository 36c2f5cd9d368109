#pragma once
// JSON forms of the service: the records it answers with, the request bodies it accepts, its error
// body, and the form in which deployments are kept in the state file.
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "deployment.h"

namespace korvane::sim {

using Json = nlohmann::ordered_json;

// The full deployment record (members in the order the service writes them). Every time in it is
// shifted by `shift` (wall clock minus service time, see ServiceClock::wallShift).
Json deploymentJson(const Deployment& d, Nanos shift = Nanos(0));

// The summary record that the list answer holds for each deployment, times shifted the same way.
Json summaryJson(const Deployment& d, Nanos shift = Nanos(0));

// Request bodies, checked; a Refusal (status 400) names what is wrong.
std::variant<CreateSpec, Refusal> parseCreate(const std::string& body);
std::variant<StepSpec, Refusal> parseStep(const std::string& body);
std::variant<int, Refusal> parseAbort(const std::string& body);  // the from_phase

// The error body: {"statusText","moreInfo","message","exception"}.
std::string errorBody(int status, const std::string& exception, const std::string& message,
                      const std::string& moreInfo);

// The reason phrase of an HTTP status ("Not Found").
std::string statusPhrase(int status);

// The service information record.
std::string infoJson(const std::vector<std::string>& cloudBackends, const std::string& version,
                     const std::string& uiUrl);

// State file form of a deployment, with its bookkeeping; fromState throws std::exception on a bad entry.
nlohmann::json toState(const Deployment& d);
Deployment fromState(const nlohmann::json& j);

}  // namespace korvane::sim
