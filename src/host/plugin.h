#pragma once
// What a plug-in and the host CLI offer each other: the metadata record the host stores, the
// connection through which the plug-in asks about the login state, and the two plug-in operations.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "errors/error.h"

namespace korvane::host {

struct VersionType {
  int64_t Major = 0;
  int64_t Minor = 0;
  int64_t Build = 0;
};

// Sent on the wire under the type name "Usage".
struct CommandUsage {
  std::string Usage;
  std::map<std::string, std::string> Options;
};

struct Command {
  std::string Name;
  std::string Alias;
  std::string HelpText;
  CommandUsage UsageDetails;
};

struct PluginMetadata {
  std::string Name;
  VersionType Version;
  VersionType LibraryVersion;
  VersionType MinCliVersion;
  std::vector<Command> Commands;
};

struct QuotaFields {
  std::string Guid;
  std::string Name;
  int64_t MemoryLimit = 0;
  int64_t InstanceMemoryLimit = 0;
  int64_t RoutesLimit = 0;
  int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
};

// Sent on the wire under the type name "OrganizationFields".
struct OrgFields {
  std::string Guid;
  std::string Name;
  QuotaFields QuotaDefinition;
};

struct Organization {
  OrgFields OrganizationFields;  // embedded in the host's record, nested on the wire
};

// The host's view of the login state. Errors carry the host's own text.
class CliConnection {
 public:
  virtual ~CliConnection() = default;
  virtual Result<std::string> ApiEndpoint() = 0;
  virtual Result<std::string> AccessToken() = 0;
  virtual Result<std::string> Username() = 0;
  virtual Result<Organization> GetCurrentOrg() = 0;
  // Names the concrete kind of connection; substitutes used in tests contain "FakeCliConnection".
  virtual std::string typeName() const = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  // args: the command name as registered, then the user's arguments. Returns normally or ends the
  // process.
  virtual void Run(CliConnection& cliConnection, const std::vector<std::string>& args) = 0;
};

}  // namespace korvane::host
