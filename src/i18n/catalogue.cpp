// Catalogue files read with the project's JSON decoding.
#include "i18n/catalogue.h"

#include <vector>

#include "json/reader.h"

namespace korvane::i18n {
namespace {

// One array element as decoded. hasId tells an absent or null identifier, which fails the load,
// from an empty string, which is accepted as a key.
struct Entry {
  bool hasId = false;
  std::string id;
  std::string translation;
};

}  // namespace

// Decodes the whole array first and builds the map afterwards, so a decoding error is reported
// ahead of a missing identifier. A failure returns an empty catalogue, even if earlier entries
// were already stored.
Result<Catalogue> parseCatalogue(std::string_view fileName, std::string_view json) {
  const auto failed = [&](std::string_view fault) {
    return Result<Catalogue>{{},
                             Error("failed to load " + std::string(fileName) + ": " + std::string(fault))};
  };
  std::vector<Entry> entries;
  const auto err = json::decode(json, "[]i18n.Entry", [&](json::Reader& reader, json::Value& root) {
    reader.list(root, entries, "[]i18n.Entry", [](json::Reader& r, json::Value& item, Entry& entry) {
      r.object(item, "i18n.Entry", [&](json::Member& member) {
        member.custom("id",
                      [&](json::Reader& idReader, json::Value& value) {
                        // A null identifier counts as none.
                        if (value.is_null()) return;
                        idReader.string(value, entry.id);
                        entry.hasId = true;
                      }) ||
            member.string("translation", entry.translation);
      });
    });
  });
  if (err) return failed(err->text());
  Result<Catalogue> result;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The index counts from 0: a fault in the second element reads "entry 1".
    if (!entries[i].hasId) return failed("entry " + std::to_string(i) + " has no \"id\"");
    result.value.insert_or_assign(std::move(entries[i].id), std::move(entries[i].translation));
  }
  return result;
}

std::string translate(const Catalogue& catalogue, std::string_view id, const TemplateData& data) {
  const auto entry = catalogue.find(id);
  if (entry == catalogue.end()) return std::string(id);
  std::string text = myT(entry->second, data);
  // Tested after filling, so a translation of just "{{.Name}}" with an empty Name also falls back
  // to the identifier.
  if (text.empty()) return std::string(id);
  return text;
}

}  // namespace korvane::i18n
