/*
 * Answers the requests under /control/, which arm failures, steer the clock and set faults. handle
 * parses the body once and picks fail, clock or fault by the first path segment; each checks the
 * method and its fields before it changes the store, the clock or the fault plan. Successful
 * changes to the clock or the faults are answered with the state that results. The clock may be
 * null: the status then shows null for it and /control/clock answers 409.
 */
#include "controls.h"
#include "whole_number.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <variant>

namespace korvane::sim {
namespace {

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The phase a control request names: its number (0 to 4), as a JSON number or as text (the control
// client sends what was typed), or its name in any letter case.
std::optional<int> phaseOf(const Json& value) {
  std::optional<long long> number;
  // Only integers count as numbers: 2.0 and true are refused by the next line.
  if (value.is_number_integer()) number = value.get<long long>();
  if (!value.is_string() && !number) return std::nullopt;
  // Names are tried first, and text that matches none is read as a number, so "2" and 2 give the
  // same phase.
  if (value.is_string()) {
    const std::string name = lower(value.get<std::string>());
    for (int i = 0; i < kPhaseCount; ++i)
      if (name == lower(phaseName(static_cast<Phase>(i)))) return i;
    number = wholeNumber<long long>(name);
  }
  // The range is tested on the wide type before narrowing. Otherwise 4294967296 could turn into
  // phase 0.
  if (number && *number >= 0 && *number < kPhaseCount) return static_cast<int>(*number);
  return std::nullopt;
}

// A missing member and one that is not text both give "", so callers cannot tell them apart: a
// "message" of 5 is treated as if none had been sent.
std::string textMember(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply badRequest(const std::string& message) {
  return errorReply(400, "IllegalArgumentException", message);
}

Reply answer(const Json& j) {
  // dump throws on text that is not valid UTF-8 by default. With the replace handler such bytes
  // become U+FFFD and the reply is still sent.
  return Reply{200, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}, {}};
}

// A fault as a request describes it: {"fault","message","path","skip","count"}.
std::variant<Fault, Reply> faultOf(const Json& j) {
  // Entries of a "faults" array arrive here unchecked, while handle has already made sure that the
  // body itself is an object.
  if (!j.is_object()) return badRequest("Each fault must be a JSON object");
  std::optional<Fault> fault = parseFaultKind(textMember(j, "fault"));
  if (!fault) return badRequest(faultKindError(textMember(j, "fault")));
  fault->message = textMember(j, "message");
  fault->pattern = textMember(j, "path");
  // Each key is paired with the field it fills, and a key left out keeps the value parseFaultKind
  // gave. The address tells which limit applies: count may go down to -1, skip only to 0, so
  // {"count":-1} is accepted and {"skip":-1} is not.
  for (auto [key, into] : {std::pair{"skip", &fault->skip}, std::pair{"count", &fault->count}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_number_integer() || it->get<long long>() < (into == &fault->count ? -1 : 0))
      return badRequest(std::string("\"") + key + "\" must be a whole number");
    *into = it->get<long long>();
  }
  return *fault;
}

// An empty deployment id or space is shown as null, so a reader of the answer can tell "not set"
// from a value.
Json pendingJson(const PendingFailure& f) {
  return Json{{"deployment", f.deploymentId.empty() ? Json(nullptr) : Json(f.deploymentId)},
              {"label", f.label},
              {"space", f.space.empty() ? Json(nullptr) : Json(f.space)},
              {"phase", phaseName(static_cast<Phase>(f.phase))},
              {"message", f.reason}};
}

Json pendingList(const std::vector<PendingFailure>& failures) {
  Json list = Json::array();
  for (const PendingFailure& f : failures) list.push_back(pendingJson(f));
  return list;
}

}  // namespace

Controls::Controls(Store& store, ScaledClock* clock, FaultPlan& faults)
    : store_(store), clock_(clock), faults_(faults) {}

// The id shown is the one DELETE /control/fault/ID takes.
Json Controls::faultList() {
  Json list = Json::array();
  for (const FaultState& f : faults_.list())
    list.push_back(Json{{"id", f.id},
                        {"fault", f.fault.spec},
                        {"message", f.fault.message},
                        {"path", f.fault.pattern},
                        {"skip", f.fault.skip},
                        {"count", f.fault.count},
                        {"matched", f.matched},
                        {"injected", f.injected}});
  return list;
}

Json Controls::status() {
  Json clock = nullptr;
  if (clock_)
    clock = Json{
        {"service_time", formatRfc3339(clock_->now())}, {"held", clock_->held()}, {"speed", clock_->speed()}};
  return Json{
      {"clock", std::move(clock)}, {"faults", faultList()}, {"armed", pendingList(store_.pendingFailures())}};
}

Reply Controls::handle(const std::string& method, const std::vector<std::string>& segments,
                       const std::string& body) {
  // Without a body this stays an empty object, so the handlers can look up members freely and find
  // none. A POST to /control/fail with no body is then told that "deployment" is missing.
  Json j = Json::object();
  if (!body.empty()) {
    j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return badRequest("The request body must be a JSON object");
  }
  const std::string what = segments.empty() ? "" : segments[0];
  if (segments.empty()) {
    if (method != "GET") return methodNotAllowed(method, "/control/", "GET");
    return answer(status());
  }
  // The segments are those after "control". fail and fault rely on getting one or two of them; a
  // longer path falls through to the 404.
  if (what == "fail" && segments.size() <= 2) return fail(method, segments, j);
  if (what == "clock" && segments.size() == 1) return clock(method, j);
  if (what == "fault" && segments.size() <= 2) return fault(method, segments, j);
  return errorReply(404, "ResourceNotFoundException",
                    "No such control; there are /control/, /control/fail, /control/clock and /control/fault");
}

Reply Controls::fail(const std::string& method, const std::vector<std::string>& segments, const Json& j) {
  if (method == "DELETE") {  // /control/fail: every one; /control/fail/KEY: those for KEY
    // An empty key stands for every armed failure. Cancelling all of them when there are none
    // succeeds with an empty list, but a key that matches nothing gives 404.
    const std::string key = segments.size() == 2 ? segments[1] : "";
    std::vector<PendingFailure> cancelled = store_.cancelFailures(key);
    if (cancelled.empty() && !key.empty())
      return errorReply(404, "ResourceNotFoundException", "No failure is armed for '" + key + "'");
    return answer(Json{{"cancelled", pendingList(cancelled)}});
  }
  // Past the DELETE branch two segments can only mean a wrong method on /control/fail/KEY, so
  // segments[1] exists here.
  if (segments.size() != 1) return methodNotAllowed(method, "/control/fail/" + segments[1], "DELETE");
  if (method != "POST") return methodNotAllowed(method, "/control/fail", "POST, DELETE");
  const std::string key = textMember(j, "deployment");
  if (key.empty()) return badRequest("\"deployment\" must name the deployment: its label or id");
  // contains is asked first because at would throw for a missing member.
  const auto phase = j.contains("phase") ? phaseOf(j.at("phase")) : std::nullopt;
  if (!phase) {
    // The complaint quotes what was sent: text without its quotation marks, other values as JSON.
    // A phase of 7 ends the message with ", not 7", and a missing one adds nothing.
    const std::string given = !j.contains("phase")        ? ""
                              : j.at("phase").is_string() ? j.at("phase").get<std::string>()
                                                          : j.at("phase").dump();
    return badRequest("\"phase\" must be initial, rampup, test or rampdown (or 0 to 3)" +
                      (given.empty() ? std::string() : ", not " + given));
  }
  return fromOutcome(store_.failInPhase(textMember(j, "space"), key, *phase, textMember(j, "message")));
}

Reply Controls::clock(const std::string& method, const Json& j) {
  if (method != "GET" && method != "POST") return methodNotAllowed(method, "/control/clock", "GET, POST");
  if (!clock_) return errorReply(409, "IllegalStateException", "This service's clock cannot be controlled");
  if (method == "POST") {
    const std::string action = textMember(j, "action");
    if (action == "hold") {
      clock_->hold();
    } else if (action == "release") {
      clock_->release();
    } else if (action == "advance") {
      // The limit of 1e9 seconds is 1e18 nanoseconds, which still fits a signed 64-bit count
      // (about 9.2e18). Everything is checked before the conversion, as casting an infinite or too
      // large double to an integer is undefined.
      auto it = j.find("seconds");
      if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
          it->get<double>() > 1e9)
        return badRequest("\"advance\" needs \"seconds\": a number from 0");
      clock_->advance(std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(it->get<double>())));
    } else {
      return badRequest("\"action\" must be hold, release or advance");
    }
  }
  // GET skips straight to this point; after a POST the same members show the clock as the action
  // left it.
  return answer(Json{
      {"service_time", formatRfc3339(clock_->now())}, {"held", clock_->held()}, {"speed", clock_->speed()}});
}

Reply Controls::fault(const std::string& method, const std::vector<std::string>& segments, const Json& j) {
  if (segments.size() == 2) {  // /control/fault/ID
    const std::string& text = segments[1];
    const auto id = wholeNumber<int>(text);
    if (method != "DELETE") return methodNotAllowed(method, "/control/fault/" + text, "DELETE");
    // An id that is not a number is answered like one that is not set, with 404.
    if (!id || !faults_.remove(*id))
      return errorReply(404, "ResourceNotFoundException", "No fault " + text + " is set");
    return answer(Json{{"faults", faultList()}});
  }
  if (method == "DELETE") {
    // Replacing the faults with an empty list removes them all.
    faults_.replace({});
    return answer(Json{{"faults", faultList()}});
  }
  if (method != "PUT" && method != "POST")
    return methodNotAllowed(method, "/control/fault", "PUT, POST, DELETE");
  // PUT sets the faults anew: one fault, or {"faults":[...]} for several at once; POST adds one.
  std::vector<Fault> faults;
  // Only PUT looks for "faults"; POST reads the body itself as the one fault.
  const bool several = method == "PUT" && j.contains("faults");
  if (several && !j.at("faults").is_array()) return badRequest("\"faults\" must be an array of faults");
  // A single fault is wrapped in an array so that one loop serves both forms. The conditional
  // yields a temporary, which the range-for keeps alive until the loop ends. An empty "faults"
  // array leaves the list empty, and PUT then clears the plan.
  for (const Json& one : several ? j.at("faults") : Json::array({j})) {
    auto parsed = faultOf(one);
    // Every fault is parsed before the plan is touched, so one bad entry refuses the whole request
    // and leaves the faults already set as they were.
    if (auto* refused = std::get_if<Reply>(&parsed)) return *refused;
    faults.push_back(std::get<Fault>(parsed));
  }
  // faultOf takes "path" as plain text; a pattern that is not a regular expression shows up only
  // here, as an exception from replace or add. For POST the list holds exactly one fault, so front
  // is valid.
  try {
    if (method == "PUT")
      faults_.replace(faults);
    else
      faults_.add(faults.front());
  } catch (const std::regex_error&) {
    return badRequest("\"path\" is not a valid regular expression");
  }
  return answer(Json{{"faults", faultList()}});
}

}  // namespace korvane::sim
