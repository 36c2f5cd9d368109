#include "model/records_json.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace korvane::model {
namespace {

using json::Member;
using json::Reader;
using json::Value;
using json::Writer;

// Type names as the decoding errors show them.
constexpr std::string_view kPhase = "int64";
constexpr std::string_view kPhaseDuration = "int32";

void readBackend(Reader& r, Value v, Backend& out) {
  r.object(v, "model.Backend", [&](Member& m) {
    m.string("nubivex_backend", out.NubivexBackend) || m.string("type", out.Type) ||
        m.string("cloud_backend", out.CloudBackend);
  });
}

void readGroup(Reader& r, Value v, Group& out) {
  r.object(v, "model.Group", [&](Member& m) {
    m.string("guid", out.Guid) || m.string("uri", out.Uri) || m.string("label", out.Label) ||
        m.int32("initial_size", out.InitialSize) || m.int32("current_size", out.CurrentSize) ||
        m.boolean("mapped", out.Mapped);
  });
}

void readGroupSummary(Reader& r, Value v, GroupSummary& out) {
  r.object(v, "model.GroupSummary", [&](Member& m) {
    m.string("label", out.Label) || m.int32("initial_size", out.InitialSize) ||
        m.int32("current_size", out.CurrentSize) || m.boolean("mapped", out.Mapped);
  });
}

template <class PhaseRecord>
void readPhase(Reader& r, Value v, PhaseRecord& out, std::string_view typeName) {
  r.object(v, typeName, [&](Member& m) {
    m.int64("id", out.Id.value, kPhase) || m.string("start_time", out.StartTime) ||
        m.string("completion_time", out.CompletionTime) ||
        m.int32("desired_duration", out.DesiredDuration, kPhaseDuration);
  });
}

void readPhaseInfo(Reader& r, Value v, PhaseInfo& out) {
  readPhase(r, v, out, "model.PhaseInfo");
}

void readPhaseSummary(Reader& r, Value v, PhaseSummary& out) {
  readPhase(r, v, out, "model.PhaseSummary");
}

// Only the id of a phase entry.
void readPhaseId(Reader& r, Value v, PhaseSummary& out) {
  r.object(v, "model.PhaseSummary", [&](Member& m) { m.int64("id", out.Id.value, kPhase); });
}

// The values of a summary's "phases" keys, in the order they were met (a few, held in place).
class PhaseValues {
 public:
  void add(Value v) {
    if (count_ < std::size(inPlace_)) {
      inPlace_[count_++] = v;
    } else {
      more_.push_back(v);
    }
  }
  bool single() const { return count_ == 1; }
  Value first() const { return inPlace_[0]; }
  template <class F>
  void each(F&& f) const {
    for (std::size_t i = 0; i < count_; ++i) f(inPlace_[i]);
    for (const Value v : more_) f(v);
  }

 private:
  Value inPlace_[2];
  std::size_t count_ = 0;
  std::vector<Value> more_;
};

// The ids of one array of phase entries when every entry is plain: an object whose key "id", in any
// letter case and at most once, holds an integer below 2^53 in size or null, or holds no number at
// all, or an entry that is no object. The reading of readPhaseId gives the same ids; false leaves the
// rest of the cases (numbers held as floats beyond 2^53, keys that repeat) to it.
bool readPlainPhaseIds(Value v, std::vector<PhaseSummary>& out) {
  using simdjson::dom::element_type;
  if (v.type() != element_type::ARRAY) return false;
  const simdjson::dom::array items = v.get_array().value_unsafe();
  out.reserve(items.size());
  for (const Value item : items) {
    PhaseSummary& entry = out.emplace_back();
    if (item.type() != element_type::OBJECT) continue;  // null, or a type error: the entry stays empty
    bool found = false;
    const simdjson::dom::object fields = item.get_object().value_unsafe();
    for (const auto field : fields) {
      const std::string_view key = field.key;
      if (key.size() != 2 || (key[0] | 0x20) != 'i' || (key[1] | 0x20) != 'd') continue;
      if (found) return false;
      found = true;
      switch (field.value.type()) {
        case element_type::INT64: {
          const std::int64_t n = field.value.get_int64().value_unsafe();
          if (n >= (std::int64_t{1} << 53) || n <= -(std::int64_t{1} << 53)) return false;
          entry.Id.value = n;
          break;
        }
        case element_type::UINT64:
        case element_type::DOUBLE:
          return false;
        default:
          break;  // null, or a type error: the id stays 0
      }
    }
  }
  return true;
}

// The phases as the deployment list shows them: its time-remaining cell reads the number of entries,
// the entry at the position of the current phase and the first entry of the current phase's id. The
// values merge as readDeploySummary merges them (element i of each array into entry i, the list as
// long as the last array, null empties it); every entry's id is read, and only those two entries
// whole.
void readShownPhases(Reader& r, const PhaseValues& values, std::int64_t current,
                     std::vector<PhaseSummary>& out) {
  if (!values.single() || !readPlainPhaseIds(values.first(), out)) {
    out.clear();
    values.each([&](Value v) { r.list(v, out, "[]model.PhaseSummary", readPhaseId); });
  }
  // Entry at, merged anew from the values since the last one that left it out.
  const auto whole = [&](std::size_t at) {
    PhaseSummary entry;
    values.each([&](Value v) {
      if (v.is_null()) {
        entry = PhaseSummary{};
      } else if (v.type() == simdjson::dom::element_type::ARRAY) {
        const simdjson::dom::array items = v.get_array().value_unsafe();
        if (items.size() <= at) {
          entry = PhaseSummary{};
        } else {
          readPhaseSummary(r, items.at(at).value_unsafe(), entry);
        }
      }
    });
    out[at] = std::move(entry);
  };
  if (current >= 0 && current < static_cast<std::int64_t>(out.size()))
    whole(static_cast<std::size_t>(current));
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (out[at].Id.value == current) {
      if (static_cast<std::int64_t>(at) != current) whole(at);
      break;
    }
  }
}

void readServerInfo(Reader& r, Value v, UpdateServerInfo& out) {
  r.object(v, "model.UpdateServerInfo", [&](Member& m) {
    m.stringList("cloud_backends", out.CloudBackends) || m.string("version", out.Version) ||
        m.string("update_gui_url", out.UiEndpoint);
  });
}

void readServerError(Reader& r, Value v, UpdateServerError& out) {
  r.object(v, "model.UpdateServerError", [&](Member& m) {
    m.string("statusText", out.StatusText) || m.string("moreInfo", out.MoreInfo) ||
        m.string("message", out.Message) || m.string("exception", out.Exception);
  });
}

template <class Record, class Read>
MaybeError decodeWith(const std::string& body, std::string_view typeName, Record& record, Read read) {
  return json::decodeBuffer(body, typeName, [&](Reader& r, Value v) { read(r, v, record); });
}

void writePhase(Writer& w, Phase phase) {
  w.number(phase.value);
}

}  // namespace

void readDeployment(Reader& r, Value v, Deployment& out) {
  r.object(v, "model.Deployment", [&](Member& m) {
    m.string("_id", out.Id) || m.string("org_id", out.OrgId) || m.string("org", out.Org) ||
        m.string("space_id", out.SpaceId) || m.string("space", out.Space) ||
        m.custom("backends", [&](Reader& rr, Value vv) { readBackend(rr, vv, out.Backends); }) ||
        m.string("cloud_backend", out.CloudBackend) || m.string("label", out.Label) ||
        m.string("description", out.Description) || m.boolean("autotransition", out.AutoTransition) ||
        m.string("status", out.Status) || m.int64("current_phase", out.CurrentPhase.value, kPhase) ||
        m.stringList("routes", out.Routes) ||
        m.custom("group_A", [&](Reader& rr, Value vv) { readGroup(rr, vv, out.GroupA); }) ||
        m.custom("group_B", [&](Reader& rr, Value vv) { readGroup(rr, vv, out.GroupB); }) ||
        m.list("phases", out.Phases, "[]model.PhaseInfo", readPhaseInfo) ||
        m.string("algorithm", out.Algorithm) || m.stringList("status_messages", out.StatusMessages);
  });
}

void readDeploySummary(Reader& r, Value v, DeploySummary& out) {
  r.object(v, "model.DeploySummary", [&](Member& m) {
    m.string("_id", out.Id) || m.string("label", out.Label) || m.string("description", out.Description) ||
        m.string("status", out.Status) || m.string("org_id", out.OrgId) || m.string("org", out.Org) ||
        m.string("space_id", out.SpaceId) || m.string("space", out.Space) ||
        m.custom("group_A", [&](Reader& rr, Value vv) { readGroupSummary(rr, vv, out.GroupA); }) ||
        m.custom("group_B", [&](Reader& rr, Value vv) { readGroupSummary(rr, vv, out.GroupB); }) ||
        m.list("phases", out.Phases, "[]model.PhaseSummary", readPhaseSummary) ||
        m.custom("backends", [&](Reader& rr, Value vv) { readBackend(rr, vv, out.Backends); }) ||
        m.stringList("routes", out.Routes) || m.int64("current_phase", out.CurrentPhase.value, kPhase);
  });
}

void readDeploySummaryShown(Reader& r, Value v, DeploySummary& out) {
  const auto group = [](Reader& rr, Value vv, GroupSummary& g) {
    rr.object(vv, "model.GroupSummary",
              [&](Member& m) { m.string("label", g.Label) || m.int32("current_size", g.CurrentSize); });
  };
  PhaseValues phaseValues;
  r.object(v, "model.DeploySummary", [&](Member& m) {
    m.string("_id", out.Id) || m.string("label", out.Label) || m.string("status", out.Status) ||
        m.custom("group_A", [&](Reader& rr, Value vv) { group(rr, vv, out.GroupA); }) ||
        m.custom("group_B", [&](Reader& rr, Value vv) { group(rr, vv, out.GroupB); }) ||
        m.custom("phases", [&](Reader&, Value vv) { phaseValues.add(vv); }) ||
        m.custom("backends",
                 [&](Reader& rr, Value vv) {
                   rr.object(vv, "model.Backend", [&](Member& b) { b.string("type", out.Backends.Type); });
                 }) ||
        m.stringList("routes", out.Routes) || m.int64("current_phase", out.CurrentPhase.value, kPhase);
  });
  // Read once the current phase is known, wherever its key stands.
  readShownPhases(r, phaseValues, out.CurrentPhase.value, out.Phases);
}

void readDeploySummaryId(Reader& r, Value v, DeploySummary& out) {
  r.object(v, "model.DeploySummary", [&](Member& m) { m.string("_id", out.Id); });
}

MaybeError decodeJson(const std::string& body, Deployment& record) {
  return decodeWith(body, "model.Deployment", record, readDeployment);
}
MaybeError decodeJson(const std::string& body, DeploySummary& record) {
  return decodeWith(body, "model.DeploySummary", record, readDeploySummary);
}
MaybeError decodeJson(const std::string& body, UpdateServerInfo& record) {
  return decodeWith(body, "model.UpdateServerInfo", record, readServerInfo);
}
MaybeError decodeJson(const std::string& body, UpdateServerError& record) {
  return decodeWith(body, "model.UpdateServerError", record, readServerError);
}

std::string encodeJson(const CmdBegin& record) {
  Writer w;
  w.beginObject();
  w.key("phases");
  w.beginArray();
  for (const auto& spec : record.Phases) {
    w.beginObject();
    w.key("desired_duration");
    w.number(spec.DesiredDuration);
    w.key("id");
    writePhase(w, spec.Id);
    w.endObject();
  }
  w.endArray();
  w.key("description");
  w.string(record.Description);
  w.key("label");
  w.string(record.Label);
  w.key("group_A");
  w.string(record.GroupA);
  w.key("group_B");
  w.string(record.GroupB);
  w.key("algorithm");
  w.string(record.Algorithm);
  w.key("autotransition");
  w.boolean(record.AutoTransition);
  w.endObject();
  return w.take();
}

std::string encodeJson(const CmdStep& record) {
  Writer w;
  w.beginObject();
  w.key("from_phase");
  writePhase(w, record.FromPhase);
  w.key("to_phase");
  writePhase(w, record.ToPhase);
  w.key("step_type");
  w.string(record.StepType);
  w.endObject();
  return w.take();
}

std::string encodeJson(const CmdAbort& record) {
  Writer w;
  w.beginObject();
  w.key("from_phase");
  writePhase(w, record.FromPhase);
  w.endObject();
  return w.take();
}

}  // namespace korvane::model
