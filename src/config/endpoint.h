#pragma once
// The address of the deployment service: from the endpoint variable, or derived from the API
// endpoint of the host CLI.
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::config {

// The fixed first label of the derived service host.
inline constexpr std::string_view kServiceHostLabel = "korvane";

// "CF_KORVANE_" followed by partialName in upper case.
std::string getCfEnvVarName(std::string_view partialName);

// "CF_KORVANE_ENDPOINT".
std::string ServiceEndpointEnvVarName();

// The variable named endpointEnvVarName when set and not empty: the value unchanged if it parses as
// a URL with the scheme http or https (any letter case), else the URL parser's error or the
// translated "Invalid URL: <value>". Otherwise "https://korvane." followed by everything after the
// first "." of apiEndpoint; "You must log in to Nubivex." when apiEndpoint is empty, and
// "Invalid URL: <apiEndpoint>" when it has no "." (no domain to derive from). Empty on error.
Result<std::string> getCalculatedServiceEndpoint(std::string_view endpointEnvVarName,
                                                 std::string_view apiEndpoint);

}  // namespace korvane::config
