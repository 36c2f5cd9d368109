#pragma once
// The host's records as they travel on the RPC connection: the request and response headers, the
// metadata record, and the replies the plug-in reads. Type names and field order are the host's own.
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "gob/type.h"
#include "gob/value.h"
#include "host/plugin.h"

namespace korvane::host::wire {

// Request { ServiceMethod string; Seq uint }, written before every argument.
const gob::TypePtr& requestType();
gob::Value requestValue(std::string_view serviceMethod, uint64_t seq);

// PluginMetadata with VersionType, []plugin.Command, Command, Usage and map[string]string.
const gob::TypePtr& pluginMetadataType();
// Options maps that are empty are sent as absent, as a nil map would be.
gob::Value metadataValue(const PluginMetadata& metadata);

struct ResponseHeader {
  std::string ServiceMethod;
  uint64_t Seq = 0;
  std::string Error;
};

// Each reader checks the received kinds; a mismatch gives an error naming the field.
Result<ResponseHeader> toResponseHeader(const gob::Value& value);
Result<std::string> toString(const gob::Value& value);
Result<bool> toBool(const gob::Value& value);
Result<Organization> toOrganization(const gob::Value& value);
// Decodes a PluginMetadata (the host's side of SetPluginMetadata; used by tests).
Result<PluginMetadata> toPluginMetadata(const gob::Value& value);

}  // namespace korvane::host::wire
