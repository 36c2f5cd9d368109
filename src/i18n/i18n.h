#pragma once
// Messages: the English text of a message is its identifier in every catalogue. T translates an
// identifier through the catalogue of the current locale and fills its {{.Name}} placeholders; myT
// fills a template without any catalogue.
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "time/duration.h"

namespace korvane::i18n {

// The text form of one value for a placeholder: texts unchanged, integers in decimal, errors by their
// message, durations in their text form. Phases are passed by name.
class TemplateValue {
 public:
  TemplateValue(std::string text) : text_(std::move(text)) {}
  TemplateValue(std::string_view text) : text_(text) {}
  TemplateValue(const char* text) : text_(text) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) TemplateValue(I number)
      : text_(std::to_string(number)) {}
  TemplateValue(const Error& err) : text_(err.text()) {}
  TemplateValue(Duration d) : text_(time::durationText(d)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

using TemplateData = std::vector<std::pair<std::string, TemplateValue>>;
using TranslateFunc = std::function<std::string(std::string_view id, const TemplateData& data)>;

// Translates through the translate function currently in force (English until a locale is chosen).
// Safe from any thread; the English catalogue is only unpacked when the first message needs it.
std::string T(std::string_view id, const TemplateData& data = {});

// Replaces the translate function in force (the option processing does so once per run, before the
// time limit is handed to the dispatcher); an empty function restores English. Safe from any thread.
void setT(TranslateFunc fn);

// Fills the {{.Name}} placeholders of a template; a missing entry prints "<no value>", and when a name
// appears twice in data the last entry wins. Everything else, percent signs included, is copied.
std::string myT(std::string_view tmpl, const TemplateData& data);

// Chooses the locale from LANG, else the host configuration's setting. The second text is a warning
// to show, empty when there is nothing to warn about. A recognised locale whose catalogue is not built
// in is returned as chosen (requests still ask for that language) with the warning that English is
// used.
std::pair<std::string, std::string> getSupportedLocale(std::string_view localeInConfig);

// The translate function for a locale: its catalogue, or English when none is built in for it. The
// catalogue is loaded on the first call of the function, not here; identifiers it lacks come back
// unchanged.
TranslateFunc initWithLocale(std::string_view locale);

// Loads the catalogue of a locale (path "i18n/messages/" + locale + ".json") unless already loaded;
// "Asset %s not found" when the locale has none. Catalogues stay loaded for the rest of the run.
MaybeError loadFromAsset(std::string_view locale);

// The embedded path of a locale's catalogue: "i18n/messages/" + locale + ".json".
std::string catalogueAssetName(std::string_view locale);

// The decompressed bytes of an embedded file, for example "i18n/messages/fr.json" (backslashes in the
// name read as "/"); decompressed anew on every call. Errors: "Asset %s not found",
// "Asset %s can't read by error: %v".
Result<std::string> Asset(std::string_view name);

}  // namespace korvane::i18n
