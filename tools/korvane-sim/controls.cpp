#include "controls.h"

#include <chrono>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "wire.h"

namespace korvane::sim {
namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The phase a control request names: its number (0 to 4) or its name in any letter case.
std::optional<int> phaseOf(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const long long n = value.get<long long>();
    if (n >= 0 && n < kPhaseCount) return static_cast<int>(n);
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string name = lower(value.get<std::string>());
  for (int i = 0; i < kPhaseCount; ++i)
    if (name == lower(phaseName(static_cast<Phase>(i)))) return i;
  return std::nullopt;
}

std::string textMember(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply badRequest(const std::string& message) {
  return errorReply(400, "IllegalArgumentException", message);
}

}  // namespace

Controls::Controls(Store& store, ScaledClock* clock, FaultPlan& faults)
    : store_(store), clock_(clock), faults_(faults) {}

Reply Controls::handle(const std::string& method, const std::vector<std::string>& segments,
                       const std::string& body) {
  const std::string what = segments.size() == 1 ? segments[0] : "";
  nlohmann::json j = nlohmann::json::object();
  if (!body.empty()) {
    j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return badRequest("The request body must be a JSON object");
  }
  const std::string where = "/control/" + what;
  if (what == "fail") {
    if (method != "POST") return methodNotAllowed(method, where, "POST");
    const std::string key = textMember(j, "deployment");
    const auto phase = j.contains("phase") ? phaseOf(j.at("phase")) : std::nullopt;
    if (key.empty() || !phase)
      return badRequest(
          "Name the deployment (\"deployment\": label or id) and the phase (\"phase\": a name or 0 to 3)");
    return fromOutcome(store_.failInPhase(textMember(j, "space"), key, *phase, textMember(j, "message")));
  }
  if (what == "clock") {
    if (method != "GET" && method != "POST") return methodNotAllowed(method, where, "GET, POST");
    if (!clock_) return errorReply(409, "IllegalStateException", "This service's clock cannot be controlled");
    if (method == "POST") {
      const std::string action = textMember(j, "action");
      if (action == "hold") {
        clock_->hold();
      } else if (action == "release") {
        clock_->release();
      } else if (action == "advance") {
        auto it = j.find("seconds");
        if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
            it->get<double>() > 1e9)
          return badRequest("\"advance\" needs \"seconds\": a number from 0");
        clock_->advance(std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(it->get<double>())));
      } else {
        return badRequest("\"action\" must be hold, release or advance");
      }
    }
    return Reply{
        200, Json{{"service_time", formatRfc3339(clock_->now())}, {"held", clock_->held()}}.dump(), {}, {}};
  }
  if (what == "fault") {
    if (method == "DELETE") {
      faults_.set(std::nullopt);
      return Reply{200, R"({"fault":null})", {}, {}};
    }
    if (method != "PUT") return methodNotAllowed(method, where, "PUT, DELETE");
    std::optional<Fault> fault = parseFaultKind(textMember(j, "fault"));
    if (!fault)
      return badRequest(
          "\"fault\" must be one of delay=MS, html404, 500-status-text-only, malformed-body, empty-body, "
          "drop-connection, status=CODE, answer=STATUS:BODY");
    fault->message = textMember(j, "message");
    fault->pattern = textMember(j, "path");
    for (auto [key, into] : {std::pair{"skip", &fault->skip}, std::pair{"count", &fault->count}}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      if (!it->is_number_integer() || it->get<long long>() < (into == &fault->count ? -1 : 0))
        return badRequest(std::string("\"") + key + "\" must be a whole number");
      *into = it->get<long long>();
    }
    try {
      faults_.set(fault);
    } catch (const std::regex_error&) {
      return badRequest("\"path\" is not a valid regular expression");
    }
    return Reply{200, Json{{"fault", textMember(j, "fault")}}.dump(), {}, {}};
  }
  return errorReply(404, "ResourceNotFoundException",
                    "No such control; there are /control/fail, /control/clock and /control/fault");
}

}  // namespace korvane::sim
