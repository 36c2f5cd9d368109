#pragma once
// A message catalogue: identifiers (the English texts) mapped to the texts of one locale.
#include <map>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "i18n/i18n.h"

namespace korvane::i18n {

using Catalogue = std::map<std::string, std::string, std::less<>>;

// Reads a catalogue file: a JSON array of objects with the string members "id" and "translation";
// other members are ignored, a later duplicate of an identifier wins, and a missing translation
// counts as empty. The error names the file and the first fault found.
Result<Catalogue> parseCatalogue(std::string_view fileName, std::string_view json);

// The translation of an identifier with its placeholders filled; the identifier unchanged (its
// placeholders unfilled) when the catalogue lacks it or the filled translation is empty.
std::string translate(const Catalogue& catalogue, std::string_view id, const TemplateData& data);

}  // namespace korvane::i18n
