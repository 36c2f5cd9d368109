/*
 * Exposes the host's queries as typed methods over one RPC client. Each query sends a gob type
 * with a matching value, passes a failed call's error on as it came, and converts the reply to a
 * C++ value. A reply that arrives but does not convert gets an error naming the remote method.
 */
#include "host/rpc_cli_connection.h"

#include "host/wire_records.h"

namespace korvane::host {

// Opens no connection; the client dials on the first query.
RpcCliConnection::RpcCliConnection(std::string port, RpcLimits limits) : client_(std::move(port), limits) {}

// Queries without input still take a string argument; the host expects "".
Result<std::string> RpcCliConnection::stringQuery(const char* method) {
  Result<std::string> out;
  auto reply = client_.call(method, gob::stringType(), gob::Value::ofString(""));
  if (!reply.ok()) {
    // Left unwrapped, so text the host sent in an error reply reaches the caller unchanged.
    out.err = reply.err;
    return out;
  }
  out = wire::toString(reply.value);
  // Conversion errors do not pass through the client's own wrapping, so the method name is added
  // here.
  if (!out.ok()) out.err = Error(std::string("rpc: reading the reply of ") + method + ": " + out.err->text());
  return out;
}

Result<std::string> RpcCliConnection::ApiEndpoint() {
  return stringQuery("CliRpcCmd.ApiEndpoint");
}
Result<std::string> RpcCliConnection::AccessToken() {
  return stringQuery("CliRpcCmd.AccessToken");
}
Result<std::string> RpcCliConnection::Username() {
  return stringQuery("CliRpcCmd.Username");
}

Result<Organization> RpcCliConnection::GetCurrentOrg() {
  Result<Organization> out;
  auto reply = client_.call("CliRpcCmd.GetCurrentOrg", gob::stringType(), gob::Value::ofString(""));
  if (!reply.ok()) {
    out.err = reply.err;
    return out;
  }
  out = wire::toOrganization(reply.value);
  if (!out.ok()) out.err = Error("rpc: reading the reply of CliRpcCmd.GetCurrentOrg: " + out.err->text());
  return out;
}

// There are two separate outcomes: an error means no usable answer came, while false is the host's
// own answer.
Result<bool> RpcCliConnection::SetPluginMetadata(const PluginMetadata& metadata) {
  Result<bool> out;
  auto reply =
      client_.call("CliRpcCmd.SetPluginMetadata", wire::pluginMetadataType(), wire::metadataValue(metadata));
  if (!reply.ok()) {
    out.err = reply.err;
    return out;
  }
  out = wire::toBool(reply.value);
  if (!out.ok()) out.err = Error("rpc: reading the reply of CliRpcCmd.SetPluginMetadata: " + out.err->text());
  return out;
}

// The version text is sent as given, without a check of its form.
Result<bool> RpcCliConnection::IsMinCliVersion(const std::string& version) {
  Result<bool> out;
  auto reply = client_.call("CliRpcCmd.IsMinCliVersion", gob::stringType(), gob::Value::ofString(version));
  if (!reply.ok()) {
    out.err = reply.err;
    return out;
  }
  out = wire::toBool(reply.value);
  if (!out.ok()) out.err = Error("rpc: reading the reply of CliRpcCmd.IsMinCliVersion: " + out.err->text());
  return out;
}

}  // namespace korvane::host
