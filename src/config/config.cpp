/*
 * Finds the host CLI's configuration file, reads it under a size limit and decodes the members
 * that commands use. GetCFConfigJson runs the two halves in order: getConfigFileContents picks the
 * path and reads, then decodeCFConfigJson fills the struct from the text. Each stage puts its own
 * prefix before the error it passes on, so a missing file reads "Error getting cf config: Error
 * trying to access cf config.json file: open ...".
 */
#include "config/config.h"

#include "config/host_files.h"
#include "environment/environment.h"
#include "json/reader.h"

namespace korvane::config {
namespace {

void readNameAndGuid(json::Reader& reader, json::Value& value, std::string_view typeName, std::string& guid,
                     std::string& name) {
  // The || chain stops at the first call that returns true, so later names are not tried for a
  // member already taken.
  reader.object(value, typeName, [&](json::Member& m) { m.string("Guid", guid) || m.string("Name", name); });
}

}  // namespace

std::string tooLargeText(const std::string& path, std::size_t limit) {
  return "read " + path + ": file is larger than " + std::to_string(limit) + " bytes";
}

Result<std::string> getConfigFileContents() {
  // Looked up before CF_HOME is considered, so a failure here ends the call even when CF_HOME
  // would have supplied the path.
  auto home = getHomeDirectory();
  if (home.err) return {{}, Error("Error trying to access cf config.json file: " + home.err->text())};
  std::string path = joinPath({home.value, ".cf", "config.json"});
  if (const std::string cfHome = environment::get("CF_HOME"); !cfHome.empty()) {
    // cf itself keeps its file in CF_HOME/.cf; a file directly in CF_HOME still comes first, and
    // when neither is there the error names the one in CF_HOME.
    path = joinPath({cfHome, "config.json"});
    // A config.json that exists but cannot be read does not count as missing, so it stays chosen
    // and its read error is reported instead of being hidden by the .cf copy.
    if (std::string cfOwn = joinPath({cfHome, ".cf", "config.json"}); isMissing(path) && !isMissing(cfOwn)) {
      path = std::move(cfOwn);
    }
  }
  auto contents = readBounded(path, kMaxConfigFileBytes);
  if (contents.err) return {{}, Error("Error trying to access cf config.json file: " + contents.err->text())};
  return contents;
}

Result<CFConfigJson> GetCFConfigJson() {
  auto contents = getConfigFileContents();
  if (contents.err) return {{}, Error("Error getting cf config: " + contents.err->text())};
  return decodeCFConfigJson(contents.value);
}

Result<CFConfigJson> decodeCFConfigJson(std::string_view contents) {
  Result<CFConfigJson> result;
  CFConfigJson& config = result.value;
  const MaybeError err =
      json::decode(contents, "util.CFConfigJson", [&](json::Reader& reader, json::Value& root) {
        reader.object(root, "util.CFConfigJson", [&](json::Member& m) {
          m.string("AccessToken", config.AccessToken) ||
              m.custom("SpaceFields",
                       [&](json::Reader& r, json::Value& v) {
                         readNameAndGuid(r, v, "util.CFConfigJsonSpaceFields", config.SpaceFields.Guid,
                                         config.SpaceFields.Name);
                       }) ||
              m.custom("OrganizationFields",
                       [&](json::Reader& r, json::Value& v) {
                         readNameAndGuid(r, v, "util.CFConfigJsonOrganizationFields",
                                         config.OrganizationFields.Guid, config.OrganizationFields.Name);
                       }) ||
              m.string("Locale", config.Locale);
        });
      });
  // The value is not cleared on error, so it may hold members decoded before the failure; check
  // err before using it.
  if (err) result.err = Error("Error getting cf config: " + err->text());
  return result;
}

}  // namespace korvane::config
