/*
 * Works out the service address, with the environment variable taking precedence over the API
 * endpoint. The variable's name is built from the same host label that the derived address starts
 * with, so changing the label changes both.
 */
#include "config/endpoint.h"

#include <algorithm>
#include <cstdlib>

#include "config/url.h"
#include "environment/environment.h"
#include "i18n/i18n.h"
#include "text/ascii.h"

namespace korvane::config {
namespace {

Error invalidUrl(std::string_view url) {
  return Error(i18n::T("Invalid URL: {{.Url}}", {{"Url", url}}));
}

}  // namespace

std::string getCfEnvVarName(std::string_view partialName) {
  std::string base = text::asciiUpper(kServiceHostLabel);
  std::replace(base.begin(), base.end(), '-', '_');
  return "CF_" + base + "_" + text::asciiUpper(partialName);
}

std::string ServiceEndpointEnvVarName() {
  return getCfEnvVarName("ENDPOINT");
}

Result<std::string> getCalculatedServiceEndpoint(std::string_view endpointEnvVarName,
                                                 std::string_view apiEndpoint) {
  // A value that is set but not acceptable ends in an error; it does not fall back to the API
  // endpoint.
  if (const std::string value = environment::get(endpointEnvVarName); !value.empty()) {
    auto scheme = parseUrlScheme(value);
    if (scheme.err) return {{}, scheme.err};
    if (scheme.value == "http" || scheme.value == "https") return {value, std::nullopt};
    return {{}, invalidUrl(value)};
  }
  if (apiEndpoint.empty()) return {{}, Error("You must log in to Nubivex.")};
  // The service lives beside the API host: the API host's first label is replaced by ours.
  const auto dot = apiEndpoint.find('.');
  if (dot == std::string_view::npos) return {{}, invalidUrl(apiEndpoint)};
  return {"https://" + std::string(kServiceHostLabel) + "." + std::string(apiEndpoint.substr(dot + 1)),
          std::nullopt};
}

}  // namespace korvane::config
