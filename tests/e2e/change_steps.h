#pragma once
// Expectations shared by the end-to-end tests of the commands that change a deployment.
#include <string>
#include <tuple>
#include <vector>

#include "e2e/sim_process.h"

namespace korvane::testing {

// One request as the service served it: method, target, body, answer status.
using Served = std::tuple<std::string, std::string, std::string, int>;

// The requests served since the last call; forgets them.
inline std::vector<Served> takeServed(const SimProcess& sim) {
  std::vector<Served> out;
  for (const auto& r : sim.requests()) out.emplace_back(r.method, r.target, r.body, r.status);
  sim.clearRequests();
  return out;
}

// The target of the deployments of the fixture's space.
inline const std::string kUpdates = std::string("/v1/") + kSpaceGuid + "/update/";

// The opening line of a command run by PluginHost.
inline std::string indicator(const std::string& command) {
  return "Performing korvane-" + command + " command in org " + kOrgName + " / space " + kSpaceName + " as " +
         kUserName + "...\n";
}

// "Pausing deployment web / space <guid>..." and the like.
inline std::string actionLine(const std::string& verb, const std::string& labelOrId) {
  return verb + " deployment " + labelOrId + " / space " + kSpaceGuid + "...\n";
}

// A create request body with the three phase durations and the members after them.
inline std::string createBody(const std::string& rampup, const std::string& test, const std::string& rampdown,
                              const std::string& rest) {
  return R"({"phases":[{"desired_duration":)" + rampup + R"(,"id":1},{"desired_duration":)" + test +
         R"(,"id":2},{"desired_duration":)" + rampdown + R"(,"id":3}],)" + rest + "}";
}

// The first "_id" member in a body the service sent.
inline std::string idOf(const std::string& json) {
  const std::string key = R"("_id":")";
  const auto at = json.find(key);
  if (at == std::string::npos) return "";
  const auto start = at + key.size();
  return json.substr(start, json.find('"', start) - start);
}

// Creates a deployment straight through the service's interface; returns its id.
inline std::string createDirectly(const SimProcess& sim, const std::string& body) {
  const SimAnswer created = sim.request("POST", kUpdates, body);
  sim.clearRequests();
  return created.status == 201 ? idOf(created.body) : "";
}

// The members of a list answer of count deployments in progress, each with a description of 900
// bytes, so that the list arrives in many parts: "d0":{...},"d1":{...},... without the braces.
inline std::string manyListMembers(int count) {
  std::string members;
  for (int i = 0; i < count; ++i) {
    const std::string id = "d" + std::to_string(i);
    members += (i ? "," : "") + std::string("\"") + id + R"(":{"_id":")" + id + R"(","label":"l)" +
               std::to_string(i) + R"(","description":")" + std::string(900, 'x') +
               R"(","status":"IN_PROGRESS","current_phase":0})";
  }
  return members;
}

}  // namespace korvane::testing
