/*
 * Translates between the plug-in's records and gob values, in both directions. Outgoing structs
 * are built by position, so the values given to structOf must follow the field order of the
 * matching gob type. Incoming structs are read by field name through FieldReader, which lets an
 * absent field keep its default. When structs nest, each inner reader hands its error text to the
 * reader around it, and the outermost error ends up in the Result.
 */
#include "host/wire_records.h"

#include <utility>

namespace korvane::host::wire {

namespace {

using gob::Kind;
using gob::Value;

const gob::TypePtr& versionType() {
  // Built on the first call and shared afterwards, so the three version fields of PluginMetadata
  // refer to one and the same type.
  static const gob::TypePtr t = gob::makeStruct(
      "VersionType", {{"Major", gob::intType()}, {"Minor", gob::intType()}, {"Build", gob::intType()}});
  return t;
}

// The fields of a struct, moved in: a braced list of values would copy each of them, and the
// metadata's help texts with them.
template <class... Fields>
Value structOf(Fields&&... fields) {
  // The comma fold below pushes from left to right, so the order of the arguments becomes the
  // order of the fields.
  std::vector<Value> items;
  items.reserve(sizeof...(fields));
  (items.push_back(std::forward<Fields>(fields)), ...);
  return Value::ofStruct(std::move(items));
}

Value versionValue(const VersionType& v) {
  return structOf(Value::ofInt(v.Major), Value::ofInt(v.Minor), Value::ofInt(v.Build));
}

// Reads fields of a received struct into a record, checking that each has the expected kind.
class FieldReader {
 public:
  FieldReader(const Value& value, std::string recordName) : value_(value), record_(std::move(recordName)) {
    if (value.kind != Kind::Struct)
      fail("gob: " + record_ + " received as " + std::string(gob::kindName(value.kind)));
  }

  // Gives null in two cases: the field is absent, which is no error because gob leaves out zero
  // values, or it has another kind, which is recorded in err. Callers that must tell the two apart
  // have to look at err.
  const Value* get(std::string_view name, Kind kind) {
    const Value* field = value_.field(name);
    if (!field) return nullptr;
    if (field->kind != kind) {
      fail("gob: wrong type (" + std::string(gob::kindName(field->kind)) + ") for received field " + record_ +
           "." + std::string(name));
      return nullptr;
    }
    return field;
  }
  // Each read leaves out untouched when the field is absent or of the wrong kind, so the caller's
  // initial value stands.
  void read(std::string_view name, std::string& out) {
    if (const Value* f = get(name, Kind::String)) out = f->text;
  }
  void read(std::string_view name, int64_t& out) {
    if (const Value* f = get(name, Kind::Int)) out = f->integer;
  }
  // Signed and unsigned integers are separate kinds here: a Seq that arrives as Int is an error,
  // not converted.
  void read(std::string_view name, uint64_t& out) {
    if (const Value* f = get(name, Kind::Uint)) out = f->unsignedInt;
  }
  void read(std::string_view name, bool& out) {
    if (const Value* f = get(name, Kind::Bool)) out = f->boolean;
  }
  // Only the first error is kept. Reading goes on after it, so later mismatches are passed over
  // silently.
  void fail(std::string text) {
    if (!err) err = Error(std::move(text));
  }

  MaybeError err;

 private:
  // Held by reference: the value must outlive the reader.
  const Value& value_;
  std::string record_;
};

// A null value gives a default version. If null came from a wrong kind, get has already recorded
// that in the parent, so nothing is added here.
VersionType toVersion(const Value* value, FieldReader& parent) {
  VersionType v;
  if (!value) return v;
  FieldReader r(*value, "VersionType");
  r.read("Major", v.Major);
  r.read("Minor", v.Minor);
  r.read("Build", v.Build);
  if (r.err) parent.fail(r.err->text());
  return v;
}

}  // namespace

const gob::TypePtr& requestType() {
  static const gob::TypePtr t =
      gob::makeStruct("Request", {{"ServiceMethod", gob::stringType()}, {"Seq", gob::uintType()}});
  return t;
}

Value requestValue(std::string_view serviceMethod, uint64_t seq) {
  return structOf(Value::ofString(std::string(serviceMethod)), Value::ofUint(seq));
}

const gob::TypePtr& pluginMetadataType() {
  // Types are made from the inside out, since each struct needs the finished types of its fields.
  static const gob::TypePtr t = [] {
    auto options = gob::makeMap("map[string]string", gob::stringType(), gob::stringType());
    auto usage = gob::makeStruct("Usage", {{"Usage", gob::stringType()}, {"Options", options}});
    auto command = gob::makeStruct("Command", {{"Name", gob::stringType()},
                                               {"Alias", gob::stringType()},
                                               {"HelpText", gob::stringType()},
                                               {"UsageDetails", usage}});
    auto commands = gob::makeSlice("[]plugin.Command", command);
    return gob::makeStruct("PluginMetadata", {{"Name", gob::stringType()},
                                              {"Version", versionType()},
                                              {"LibraryVersion", versionType()},
                                              {"MinCliVersion", versionType()},
                                              {"Commands", commands}});
  }();
  return t;
}

Value metadataValue(const PluginMetadata& metadata) {
  std::vector<Value> commands;
  commands.reserve(metadata.Commands.size());
  for (const auto& c : metadata.Commands) {
    Value options = Value::nilMap();
    if (!c.UsageDetails.Options.empty()) {
      std::vector<std::pair<Value, Value>> entries;
      for (const auto& [key, text] : c.UsageDetails.Options)
        entries.emplace_back(Value::ofString(key), Value::ofString(text));
      options = Value::ofMap(std::move(entries));
    }
    commands.push_back(structOf(Value::ofString(c.Name), Value::ofString(c.Alias),
                                Value::ofString(c.HelpText),
                                structOf(Value::ofString(c.UsageDetails.Usage), std::move(options))));
  }
  // Same order as the fields in pluginMetadataType; the three versions have one type, so swapping
  // them would go unnoticed by the compiler.
  return structOf(Value::ofString(metadata.Name), versionValue(metadata.Version),
                  versionValue(metadata.LibraryVersion), versionValue(metadata.MinCliVersion),
                  Value::ofSlice(std::move(commands)));
}

// Two errors stay apart: value.Error is text carried inside the header, while err says that the
// header itself could not be read.
Result<ResponseHeader> toResponseHeader(const Value& value) {
  Result<ResponseHeader> out;
  FieldReader r(value, "Response");
  r.read("ServiceMethod", out.value.ServiceMethod);
  r.read("Seq", out.value.Seq);
  r.read("Error", out.value.Error);
  out.err = r.err;
  return out;
}

// The reply is a bare value without fields, so the kind is checked directly and FieldReader is not
// needed.
Result<std::string> toString(const Value& value) {
  Result<std::string> out;
  if (value.kind != Kind::String) {
    out.err = Error("gob: decoding into local type *string, received remote type " +
                    std::string(gob::kindName(value.kind)));
  } else {
    out.value = value.text;
  }
  return out;
}

Result<bool> toBool(const Value& value) {
  Result<bool> out;
  if (value.kind != Kind::Bool) {
    out.err = Error("gob: decoding into local type *bool, received remote type " +
                    std::string(gob::kindName(value.kind)));
  } else {
    out.value = value.boolean;
  }
  return out;
}

// A mismatch deep inside climbs unchanged: a MemoryLimit of the wrong kind is recorded in q as
// QuotaFields.MemoryLimit, then passed to r and org. The record is still returned, partly filled,
// so err must be checked before value is used.
Result<Organization> toOrganization(const Value& value) {
  Result<Organization> out;
  FieldReader org(value, "Organization");
  if (const Value* fields = org.get("OrganizationFields", Kind::Struct)) {
    OrgFields& f = out.value.OrganizationFields;
    FieldReader r(*fields, "OrganizationFields");
    r.read("Guid", f.Guid);
    r.read("Name", f.Name);
    if (const Value* quota = r.get("QuotaDefinition", Kind::Struct)) {
      FieldReader q(*quota, "QuotaFields");
      q.read("Guid", f.QuotaDefinition.Guid);
      q.read("Name", f.QuotaDefinition.Name);
      q.read("MemoryLimit", f.QuotaDefinition.MemoryLimit);
      q.read("InstanceMemoryLimit", f.QuotaDefinition.InstanceMemoryLimit);
      q.read("RoutesLimit", f.QuotaDefinition.RoutesLimit);
      q.read("ServicesLimit", f.QuotaDefinition.ServicesLimit);
      q.read("NonBasicServicesAllowed", f.QuotaDefinition.NonBasicServicesAllowed);
      // Passed on after Guid and Name were read, so an error in those takes precedence over one in
      // the quota.
      if (q.err) r.fail(q.err->text());
    }
    if (r.err) org.fail(r.err->text());
  }
  out.err = org.err;
  return out;
}

Result<PluginMetadata> toPluginMetadata(const Value& value) {
  Result<PluginMetadata> out;
  FieldReader r(value, "PluginMetadata");
  r.read("Name", out.value.Name);
  out.value.Version = toVersion(r.get("Version", Kind::Struct), r);
  out.value.LibraryVersion = toVersion(r.get("LibraryVersion", Kind::Struct), r);
  out.value.MinCliVersion = toVersion(r.get("MinCliVersion", Kind::Struct), r);
  if (const Value* commands = r.get("Commands", Kind::Slice)) {
    for (const auto& item : commands->items) {
      Command c;
      FieldReader cr(item, "Command");
      cr.read("Name", c.Name);
      cr.read("Alias", c.Alias);
      cr.read("HelpText", c.HelpText);
      if (const Value* usage = cr.get("UsageDetails", Kind::Struct)) {
        FieldReader ur(*usage, "Usage");
        ur.read("Usage", c.UsageDetails.Usage);
        if (const Value* options = ur.get("Options", Kind::Map)) {
          // Map items lie flat, each key followed by its text: four items give the pairs 0, 1 and
          // 2, 3. Testing i + 1 rather than size() - 1 keeps an empty map from wrapping around and
          // ignores an unpaired last item.
          for (size_t i = 0; i + 1 < options->items.size(); i += 2) {
            const Value& key = options->items[i];
            const Value& text = options->items[i + 1];
            if (key.kind != Kind::String || text.kind != Kind::String) {
              ur.fail("gob: wrong type for received field Usage.Options");
              break;
            }
            // A repeated key overwrites the earlier text.
            c.UsageDetails.Options[key.text] = text.text;
          }
        }
        if (ur.err) cr.fail(ur.err->text());
      }
      // A command with an error is still appended and the loop goes on; r keeps the first error,
      // which makes the whole result fail.
      if (cr.err) r.fail(cr.err->text());
      out.value.Commands.push_back(std::move(c));
    }
  }
  out.err = r.err;
  return out;
}

}  // namespace korvane::host::wire
