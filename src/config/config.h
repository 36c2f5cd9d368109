#pragma once
// The part of the host CLI's configuration file that commands use: the target space and the locale.
#include <cstddef>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::config {

struct CFConfigJsonSpaceFields {
  std::string Guid;
  std::string Name;
};

struct CFConfigJsonOrganizationFields {
  std::string Guid;
  std::string Name;
};

struct CFConfigJson {
  std::string AccessToken;  // decoded but never used: the token comes from the host connection
  CFConfigJsonSpaceFields SpaceFields;
  CFConfigJsonOrganizationFields OrganizationFields;
  std::string Locale;  // for example "fr-FR"; empty when the user has chosen none
};

// Files larger than this are refused: a real configuration file is a few kilobytes.
inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{16} << 20;

// Reads and decodes the configuration file (keys matched without regard to case, other members
// ignored). Errors read "Error getting cf config: " followed by the reading or decoding error; a file
// that is not JSON, not UTF-8, nested too deeply or over kMaxConfigFileBytes is such an error.
Result<CFConfigJson> GetCFConfigJson();

// The decoding part of GetCFConfigJson: the file's contents to the fields, with the same errors.
Result<CFConfigJson> decodeCFConfigJson(std::string_view contents);

// The whole file: when CF_HOME is set and not empty, $CF_HOME/config.json, or
// $CF_HOME/.cf/config.json (where cf keeps it) when the first does not exist; else
// <home>/.cf/config.json. Errors read "Error trying to access cf config.json file: " followed by the
// home directory error or the system's message, e.g. "open /h/.cf/config.json: no such file or
// directory"; when neither file under CF_HOME exists, the error names $CF_HOME/config.json. The home
// directory is looked up even when CF_HOME is set.
Result<std::string> getConfigFileContents();

}  // namespace korvane::config
