/*
 * Translates deployments to and from JSON for two audiences. For clients it writes full and
 * summary answers, error bodies and service information, and it reads request bodies into specs,
 * returning a Refusal at the first thing wrong. For the state file it writes toState and reads it
 * back with fromState, which throws instead of refusing. Times in client answers are moved by a
 * shift and written as text, while the state file keeps them unshifted as integer nanoseconds. The
 * two forms use different member names, so a change to one does not carry over to the other.
 */
#include "wire.h"

#include <limits>

#include "machine.h"

namespace korvane::sim {
namespace {

// A time that is not set becomes an empty string, not null. The cast brings the shift to the
// clock's own unit, so the sum is still a ServiceTime that can be formatted.
std::string timeText(const std::optional<ServiceTime>& t, Nanos shift) {
  return t ? formatRfc3339(*t + std::chrono::duration_cast<ServiceTime::duration>(shift)) : std::string();
}

Json groupJson(const Group& g) {
  return Json{{"guid", g.guid},
              {"uri", g.uri},
              {"label", g.label},
              {"initial_size", g.initialSize},
              {"current_size", g.currentSize},
              {"mapped", g.mapped}};
}

// The short form of a group for summaries: groupJson without the guid and uri.
Json groupSummaryJson(const Group& g) {
  return Json{{"label", g.label},
              {"initial_size", g.initialSize},
              {"current_size", g.currentSize},
              {"mapped", g.mapped}};
}

// The id is the position in the phase array and counts from 0, whereas a create request names only
// phases 1 to 3. The start comes from reportedStart, not straight from the record, so the answer
// can differ from the start kept in the state file; the completion is the recorded one.
Json phasesJson(const Deployment& d, Nanos shift) {
  Json list = Json::array();
  for (int i = 0; i < kPhaseCount; ++i) {
    const PhaseRecord& p = d.phases[static_cast<std::size_t>(i)];
    list.push_back(Json{{"id", i},
                        {"start_time", timeText(reportedStart(d, i), shift)},
                        {"completion_time", timeText(p.completion, shift)},
                        {"desired_duration", p.desiredSeconds}});
  }
  return list;
}

Json backendsJson(const Backend& b) {
  return Json{{"nubivex_backend", b.name}, {"type", b.type}, {"cloud_backend", b.cloud}};
}

// Every refusal made while reading a body goes through here, so they share status 400 and one
// exception name and differ only in the message.
Refusal badRequest(std::string message) {
  return Refusal{400, "IllegalArgumentException", std::move(message)};
}

std::variant<nlohmann::json, Refusal> parseObject(const std::string& body) {
  // The last argument turns exceptions off: bad syntax, including an empty body, yields a
  // discarded value, which the next line tests for.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return badRequest("The request body is not valid JSON");
  if (!j.is_object()) return badRequest("The request body must be a JSON object");
  return j;
}

// Reads an integer member within [lo, hi]; a Refusal names the member otherwise.
std::variant<long long, Refusal> intMember(const nlohmann::json& j, const char* key, long long lo,
                                           long long hi) {
  auto it = j.find(key);
  if (it == j.end()) return badRequest(std::string("Missing member \"") + key + "\"");
  // Holds for signed and unsigned integers alike. 1.0, "1" and true are refused, and so is a
  // number too large for 64 bits, which the parser stores as floating point.
  if (!it->is_number_integer()) return badRequest(std::string("Member \"") + key + "\" must be an integer");
  // The parser stores non-negative integers as unsigned, and a huge one would turn negative when
  // read as long long: 18446744073709551615 would become -1 and could pass a range that allows
  // negatives. Anything above hi is therefore replaced by hi + 1, which the range check refuses.
  // This needs hi to be non-negative and below the largest long long.
  const long long v =
      it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(hi)
          ? hi + 1
          : it->get<long long>();
  if (v < lo || v > hi) return badRequest(std::string("Member \"") + key + "\" is out of range");
  return v;
}

// An optional member that is absent reads as an empty string, so callers cannot tell it from one
// given as "". A null counts as present and is refused, since it is not a string.
std::variant<std::string, Refusal> stringMember(const nlohmann::json& j, const char* key, bool required) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) return badRequest(std::string("Missing member \"") + key + "\"");
    return std::string();
  }
  if (!it->is_string()) return badRequest(std::string("Member \"") + key + "\" must be a string");
  return it->get<std::string>();
}

// Test this before taking the value: std::get throws when the variant holds the other alternative.
template <class T>
bool failed(const std::variant<T, Refusal>& v) {
  return std::holds_alternative<Refusal>(v);
}

}  // namespace

// The full answer for one deployment. The status and algorithm go out as text but the current
// phase as a number, and the cloud backend appears twice, inside backends and at the top level.
Json deploymentJson(const Deployment& d, Nanos shift) {
  return Json{{"_id", d.id},
              {"org_id", d.orgId},
              {"org", d.org},
              {"space_id", d.spaceId},
              {"space", d.space},
              {"backends", backendsJson(d.backend)},
              {"cloud_backend", d.backend.cloud},
              {"label", d.label},
              {"description", d.description},
              {"autotransition", d.autoTransition},
              {"status", statusText(d.status)},
              {"current_phase", static_cast<int>(d.currentPhase)},
              {"routes", d.routes},
              {"group_A", groupJson(d.groupA)},
              {"group_B", groupJson(d.groupB)},
              {"phases", phasesJson(d, shift)},
              {"algorithm", algorithmText(d.algorithm)},
              {"status_messages", d.statusMessages}};
}

// Leaves out what only the full answer carries: the algorithm, autotransition, the status
// messages, the top-level cloud_backend and the groups' guid and uri. The phase times include the
// shift, so a stored copy of this text holds only for the shift it was made with.
Json summaryJson(const Deployment& d, Nanos shift) {
  return Json{{"_id", d.id},
              {"label", d.label},
              {"description", d.description},
              {"status", statusText(d.status)},
              {"org_id", d.orgId},
              {"org", d.org},
              {"space_id", d.spaceId},
              {"space", d.space},
              {"group_A", groupSummaryJson(d.groupA)},
              {"group_B", groupSummaryJson(d.groupB)},
              {"phases", phasesJson(d, shift)},
              {"backends", backendsJson(d.backend)},
              {"routes", d.routes},
              {"current_phase", static_cast<int>(d.currentPhase)}};
}

// Checks run in a fixed order and the first failure decides the message. Only the body itself is
// judged here; whether the groups exist or the label is already in use needs knowledge this
// function does not have. Unknown members are ignored.
std::variant<CreateSpec, Refusal> parseCreate(const std::string& body) {
  auto parsed = parseObject(body);
  if (auto* r = std::get_if<Refusal>(&parsed)) return *r;
  const nlohmann::json& j = std::get<nlohmann::json>(parsed);
  CreateSpec spec;
  struct Text {
    const char* key;
    bool required;
    std::string* into;
  };
  // Each row ties a member name to the spec field it fills, so another plain text member needs
  // just one more row.
  for (const Text& t : {Text{"group_A", true, &spec.groupA}, Text{"group_B", true, &spec.groupB},
                        Text{"label", false, &spec.label}, Text{"description", false, &spec.description}}) {
    auto v = stringMember(j, t.key, t.required);
    if (failed(v)) return std::get<Refusal>(v);
    *t.into = std::get<std::string>(v);
  }
  // The required flag above only ensures that the member is present; an empty name passes it and
  // is caught here.
  if (spec.groupA.empty() || spec.groupB.empty())
    return badRequest("Both \"group_A\" and \"group_B\" must name a group");
  if (spec.groupA == spec.groupB)
    return badRequest("The successor group must differ from the original group " + spec.groupA);
  auto algorithm = stringMember(j, "algorithm", false);
  if (failed(algorithm)) return std::get<Refusal>(algorithm);
  const std::string& a = std::get<std::string>(algorithm);
  // Empty covers both a missing member and one given as "", so Rb is the default.
  if (a == "rb" || a.empty())
    spec.algorithm = Algorithm::Rb;
  else if (a == "rorb")
    spec.algorithm = Algorithm::Rorb;
  else
    return badRequest("Unknown algorithm \"" + a + "\", expected one of rb, rorb");
  // When the member is absent, the spec keeps the default that CreateSpec gives it.
  if (auto it = j.find("autotransition"); it != j.end()) {
    if (!it->is_boolean()) return badRequest("Member \"autotransition\" must be true or false");
    spec.autoTransition = it->get<bool>();
  }
  auto phases = j.find("phases");
  if (phases == j.end() || !phases->is_array() || phases->size() != 3)
    return badRequest("Member \"phases\" must be an array of three phases (ids 1, 2 and 3)");
  // Exactly three entries, ids limited to 1..3 and no id twice together mean that every duration
  // is set when the loop ends. With ids 1, 2, 2 the last entry finds slot 1 taken and is refused
  // as phase 2 given twice.
  std::array<bool, 3> seen{};
  for (const auto& p : *phases) {
    if (!p.is_object()) return badRequest("Each entry of \"phases\" must be an object");
    auto id = intMember(p, "id", 1, 3);
    if (failed(id)) return std::get<Refusal>(id);
    // The whole int range is let through so that a negative duration gets its own message below,
    // instead of "out of range". It also makes the later cast to int lossless.
    auto duration =
        intMember(p, "desired_duration", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (failed(duration)) return std::get<Refusal>(duration);
    // The slot comes from the id, not from the place in the array, so entries may come in any
    // order: id 3 goes to slot 2 even when listed first.
    const auto index = static_cast<std::size_t>(std::get<long long>(id) - 1);
    if (seen[index]) return badRequest("Phase " + std::to_string(index + 1) + " is given twice");
    if (std::get<long long>(duration) < 0)
      return badRequest("The desired duration of phase " + std::to_string(index + 1) +
                        " must not be negative");
    seen[index] = true;
    spec.durations[index] = static_cast<int>(std::get<long long>(duration));
  }
  return spec;
}

// Checks the shape of the request only. Whether from_phase is where the deployment stands, or
// to_phase can follow it, is not tested here.
std::variant<StepSpec, Refusal> parseStep(const std::string& body) {
  auto parsed = parseObject(body);
  if (auto* r = std::get_if<Refusal>(&parsed)) return *r;
  const nlohmann::json& j = std::get<nlohmann::json>(parsed);
  auto from = intMember(j, "from_phase", 0, kPhaseCount - 1);
  if (failed(from)) return std::get<Refusal>(from);
  // The upper limit is one more than for from_phase, so a step out of the last phase can be
  // expressed.
  auto to = intMember(j, "to_phase", 0, kPhaseCount);
  if (failed(to)) return std::get<Refusal>(to);
  auto type = stringMember(j, "step_type", true);
  if (failed(type)) return std::get<Refusal>(type);
  // Starts as Normal; the comparison below changes it only for fast-forward. An empty step_type is
  // refused there as unknown.
  StepSpec spec{static_cast<int>(std::get<long long>(from)), static_cast<int>(std::get<long long>(to)),
                StepType::Normal};
  const std::string& t = std::get<std::string>(type);
  if (t == "fast-forward")
    spec.type = StepType::FastForward;
  else if (t != "normal")
    return badRequest("Unknown step_type \"" + t + "\", expected normal or fast-forward");
  return spec;
}

// Reads from_phase and nothing else; other members are ignored. As in parseStep, it is not
// compared with the deployment's actual phase.
std::variant<int, Refusal> parseAbort(const std::string& body) {
  auto parsed = parseObject(body);
  if (auto* r = std::get_if<Refusal>(&parsed)) return *r;
  auto from = intMember(std::get<nlohmann::json>(parsed), "from_phase", 0, kPhaseCount - 1);
  if (failed(from)) return std::get<Refusal>(from);
  return static_cast<int>(std::get<long long>(from));
}

// Codes not listed give "Error", so the statusText of an error body is never empty.
std::string statusPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Error";
  }
}

std::string errorBody(int status, const std::string& exception, const std::string& message,
                      const std::string& moreInfo) {
  return Json{{"statusText", statusPhrase(status)},
              {"moreInfo", moreInfo},
              {"message", message},
              {"exception", exception}}
      .dump();
}

std::string infoJson(const std::vector<std::string>& cloudBackends, const std::string& version,
                     const std::string& uiUrl) {
  return Json{{"cloud_backends", cloudBackends}, {"version", version}, {"update_gui_url", uiUrl}}.dump();
}

namespace {

// An unset time is stored as null, which timeFromState turns back into nullopt. Nanosecond
// integers are used here rather than the formatted text of client answers.
nlohmann::json timeState(const std::optional<ServiceTime>& t) {
  return t ? nlohmann::json(toEpochNanos(*t)) : nlohmann::json(nullptr);
}

std::optional<ServiceTime> timeFromState(const nlohmann::json& j) {
  if (j.is_null()) return std::nullopt;
  return fromEpochNanos(j.get<long long>());
}

nlohmann::json groupState(const Group& g) {
  return {{"guid", g.guid},           {"uri", g.uri},      {"label", g.label}, {"initial", g.initialSize},
          {"current", g.currentSize}, {"mapped", g.mapped}};
}

// The values are given by position, so their order must follow the declaration of Group. A missing
// member or one of the wrong type throws.
Group groupFromState(const nlohmann::json& j) {
  return Group{j.at("guid").get<std::string>(),  j.at("uri").get<std::string>(),
               j.at("label").get<std::string>(), j.at("initial").get<int>(),
               j.at("current").get<int>(),       j.at("mapped").get<bool>()};
}

}  // namespace

// Each key written here is read by name in fromState, so the two must change together. A key added
// later should be optional on reading, or files written earlier no longer load.
nlohmann::json toState(const Deployment& d) {
  nlohmann::json phases = nlohmann::json::array();
  for (const PhaseRecord& p : d.phases)
    phases.push_back({{"start", timeState(p.start)},
                      {"completion", timeState(p.completion)},
                      {"desired", p.desiredSeconds},
                      {"ran_ns", p.ran.count()}});
  // The backend's three strings become a JSON array, read back by position as name, type and
  // cloud. Durations are stored as nanosecond counts, and optional phase numbers as null when
  // unset.
  return {{"id", d.id},
          {"org_id", d.orgId},
          {"org", d.org},
          {"space_id", d.spaceId},
          {"space", d.space},
          {"label", d.label},
          {"description", d.description},
          {"backend", {d.backend.name, d.backend.type, d.backend.cloud}},
          {"autotransition", d.autoTransition},
          {"algorithm", algorithmText(d.algorithm)},
          {"status", statusText(d.status)},
          {"current_phase", static_cast<int>(d.currentPhase)},
          {"routes", d.routes},
          {"group_A", groupState(d.groupA)},
          {"group_B", groupState(d.groupB)},
          {"phases", phases},
          {"messages", d.statusMessages},
          {"phase_active_ns", d.phaseActive.count()},
          {"scaling_steps_done", d.scalingStepsDone},
          {"last_tick_ns", toEpochNanos(d.lastTick)},
          {"abort_elapsed_ns", d.abortElapsed.count()},
          {"sequence", d.sequence},
          {"fail_at_phase", d.failAtPhase ? nlohmann::json(*d.failAtPhase) : nlohmann::json(nullptr)},
          {"fail_reason", d.failReason},
          {"failed_in", d.failedIn ? nlohmann::json(*d.failedIn) : nlohmann::json(nullptr)}};
}

// Throws on the first problem: the JSON library's exceptions for a missing member or a wrong type,
// std::runtime_error for a value that makes no sense. Members read with at() are required; those
// looked up with find() may be absent. The caller gets a complete deployment or none.
Deployment fromState(const nlohmann::json& j) {
  Deployment d;
  d.id = j.at("id").get<std::string>();
  d.orgId = j.at("org_id").get<std::string>();
  d.org = j.at("org").get<std::string>();
  d.spaceId = j.at("space_id").get<std::string>();
  d.space = j.at("space").get<std::string>();
  d.label = j.at("label").get<std::string>();
  d.description = j.at("description").get<std::string>();
  const auto& b = j.at("backend");
  d.backend = Backend{b.at(0).get<std::string>(), b.at(1).get<std::string>(), b.at(2).get<std::string>()};
  d.autoTransition = j.at("autotransition").get<bool>();
  // Any text other than rorb reads as Rb, unlike an unknown status, which throws.
  d.algorithm = j.at("algorithm").get<std::string>() == "rorb" ? Algorithm::Rorb : Algorithm::Rb;
  auto status = parseStatus(j.at("status").get<std::string>());
  if (!status) throw std::runtime_error("unknown status in state file");
  d.status = *status;
  const int phase = j.at("current_phase").get<int>();
  // Checked before the cast, because the cast itself would accept any number. The value is used
  // again at the end for failedIn.
  if (phase < 0 || phase >= kPhaseCount) throw std::runtime_error("phase out of range in state file");
  d.currentPhase = static_cast<Phase>(phase);
  d.routes = j.at("routes").get<std::vector<std::string>>();
  d.groupA = groupFromState(j.at("group_A"));
  d.groupB = groupFromState(j.at("group_B"));
  const auto& phases = j.at("phases");
  // Must come before the loop, since indexing a constant JSON array does not check bounds.
  if (!phases.is_array() || phases.size() != kPhaseCount)
    throw std::runtime_error("bad phase list in state file");
  // Without ran_ns, a phase that started at 5 s and completed at 65 s is taken to have run 60 s.
  // If either time is missing as well, the running time keeps its default.
  for (std::size_t i = 0; i < d.phases.size(); ++i) {
    d.phases[i].start = timeFromState(phases[i].at("start"));
    d.phases[i].completion = timeFromState(phases[i].at("completion"));
    d.phases[i].desiredSeconds = phases[i].at("desired").get<int>();
    // Files written before phases kept their running time: the time from start to completion.
    if (auto ran = phases[i].find("ran_ns"); ran != phases[i].end())
      d.phases[i].ran = Nanos(ran->get<long long>());
    else if (d.phases[i].start && d.phases[i].completion)
      d.phases[i].ran = *d.phases[i].completion - *d.phases[i].start;
  }
  d.statusMessages = j.at("messages").get<std::vector<std::string>>();
  d.phaseActive = Nanos(j.at("phase_active_ns").get<long long>());
  d.scalingStepsDone = j.at("scaling_steps_done").get<int>();
  d.lastTick = fromEpochNanos(j.at("last_tick_ns").get<long long>());
  d.abortElapsed = Nanos(j.at("abort_elapsed_ns").get<long long>());
  d.sequence = j.at("sequence").get<long long>();
  // Rehearsed failures came with a later format; older files have none.
  if (auto it = j.find("fail_at_phase"); it != j.end() && !it->is_null()) d.failAtPhase = it->get<int>();
  // No null test is needed here, because toState writes the reason as a string even when it is
  // empty.
  if (auto it = j.find("fail_reason"); it != j.end()) d.failReason = it->get<std::string>();
  // A null falls through to the status test too, so a failed deployment always ends up with a
  // phase here: one standing in phase 2 gets 2. For any other status failedIn stays unset.
  if (auto it = j.find("failed_in"); it != j.end() && !it->is_null())
    d.failedIn = it->get<int>();
  else if (d.status == Status::Failed)  // older files: it failed where it stands
    d.failedIn = phase;
  return d;
}

}  // namespace korvane::sim
