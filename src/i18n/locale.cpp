// Choosing the locale of the messages.
#include <array>

#include "environment/environment.h"
#include "i18n/embedded_assets.h"
#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

// The locales recognised, in the order they are tried.
constexpr std::array<std::string_view, 10> kSupportedLocales = {"en_US", "de", "es",    "fr",      "it",
                                                                "ja",    "ko", "pt_BR", "zh_Hans", "zh_Hant"};

constexpr std::string_view kUnsupportedWarning =
    "Using en_US because the configured locale is not supported: ";

std::string matchSupported(std::string_view normalised) {
  for (std::string_view entry : kSupportedLocales) {
    if (entry == normalised) return std::string(entry);
    if (normalised.size() >= 2 && entry == normalised.substr(0, 2)) return std::string(entry);
    if (normalised.size() > 5 && entry == normalised.substr(0, 5)) return std::string(entry);
  }
  if (normalised == "zh_cn" || normalised == "zh_sg") return "zh_Hans";
  if (normalised == "zh_hk" || normalised == "zh_tw") return "zh_Hant";
  return "";
}

}  // namespace

std::string catalogueAssetName(std::string_view locale) {
  return "i18n/messages/" + std::string(locale) + ".json";
}

std::pair<std::string, std::string> getSupportedLocale(std::string_view localeInConfig) {
  const std::string lang = environment::get("LANG");
  const std::string taken = !lang.empty() ? lang : std::string(localeInConfig);
  if (taken.empty()) return {"en_US", ""};

  std::string normalised = taken;
  if (const size_t dash = normalised.find('-'); dash != std::string::npos) normalised[dash] = '_';

  std::string chosen = matchSupported(normalised);
  if (chosen.empty()) return {"en_US", std::string(kUnsupportedWarning) + taken};
  // A recognised locale whose messages are not built in is shown in English; the user is told why.
  // The locale itself is kept: the service is still asked to answer in that language.
  if (!hasAsset(catalogueAssetName(chosen))) return {chosen, std::string(kUnsupportedWarning) + taken};
  return {chosen, ""};
}

}  // namespace korvane::i18n
