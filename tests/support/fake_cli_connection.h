#pragma once
// A substitute host connection for tests: fixed answers, optional errors, and a chosen type name
// (the default contains "FakeCliConnection", which puts the dispatcher in substitute mode).
#include <string>

#include "host/plugin.h"

namespace korvane::testing {

class FakeCliConnection : public host::CliConnection {
 public:
  std::string apiEndpoint = "https://api.sys.example.com";
  std::string accessToken = "bearer test-token";
  std::string username = "alice";
  std::string orgName = "example-org";
  MaybeError apiEndpointError;
  MaybeError accessTokenError;
  MaybeError usernameError;
  MaybeError orgError;
  std::string type = "testing::FakeCliConnection";

  Result<std::string> ApiEndpoint() override { return {apiEndpoint, apiEndpointError}; }
  Result<std::string> AccessToken() override { return {accessToken, accessTokenError}; }
  Result<std::string> Username() override { return {usernameError ? "" : username, usernameError}; }
  Result<host::Organization> GetCurrentOrg() override {
    host::Organization org;
    if (!orgError) org.OrganizationFields.Name = orgName;
    return {org, orgError};
  }
  std::string typeName() const override { return type; }
};

}  // namespace korvane::testing
