#pragma once
// The real connection to the host CLI: every query is a call of the host's CliRpcCmd service.
#include <string>

#include "host/plugin.h"
#include "host/rpc_client.h"

namespace korvane::host {

class RpcCliConnection final : public CliConnection {
 public:
  explicit RpcCliConnection(std::string port, RpcLimits limits = {});

  Result<std::string> ApiEndpoint() override;
  Result<std::string> AccessToken() override;
  Result<std::string> Username() override;
  Result<Organization> GetCurrentOrg() override;
  std::string typeName() const override { return "RpcCliConnection"; }

  // Hands the catalogue to the host; the host answers true once it has stored it.
  Result<bool> SetPluginMetadata(const PluginMetadata& metadata);
  // Whether the host is at least the given version ("X.Y.Z").
  Result<bool> IsMinCliVersion(const std::string& version);

 private:
  Result<std::string> stringQuery(const char* method);

  RpcClient client_;
};

}  // namespace korvane::host
