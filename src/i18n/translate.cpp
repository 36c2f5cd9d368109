// The translate function in force and the cache of loaded catalogues.
#include <map>
#include <memory>
#include <mutex>

#include "i18n/catalogue.h"
#include "i18n/embedded_assets.h"
#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

std::mutex& cacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Catalogues stay loaded for the rest of the run, keyed by locale.
std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>>& cache() {
  static std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> loaded;
  return loaded;
}

std::shared_ptr<const Catalogue> cached(std::string_view locale) {
  std::lock_guard lock(cacheMutex());
  const auto it = cache().find(locale);
  return it == cache().end() ? nullptr : it->second;
}

// The catalogue of one locale, loaded on the first message that needs it (so choosing a locale
// costs nothing until a message is shown). A catalogue that cannot be loaded acts as an empty one.
class LazyCatalogue {
 public:
  explicit LazyCatalogue(std::string locale) : locale_(std::move(locale)) {}

  const Catalogue& get() {
    std::call_once(once_, [this] {
      loadFromAsset(locale_);
      catalogue_ = cached(locale_);
      if (!catalogue_) catalogue_ = std::make_shared<const Catalogue>();
    });
    return *catalogue_;
  }

 private:
  std::string locale_;
  std::once_flag once_;
  std::shared_ptr<const Catalogue> catalogue_;
};

std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const TranslateFunc>& current() {
  static std::shared_ptr<const TranslateFunc> fn;
  return fn;
}

std::shared_ptr<const TranslateFunc> currentOrEnglish() {
  std::lock_guard lock(currentMutex());
  if (!current()) current() = std::make_shared<const TranslateFunc>(initWithLocale("en_US"));
  return current();
}

}  // namespace

MaybeError loadFromAsset(std::string_view locale) {
  if (cached(locale)) return std::nullopt;
  const std::string fileName = std::string(locale) + ".json";
  auto bytes = Asset(catalogueAssetName(locale));
  if (!bytes.ok()) return bytes.err;
  auto catalogue = parseCatalogue(fileName, bytes.value);
  if (!catalogue.ok()) return catalogue.err;
  std::lock_guard lock(cacheMutex());
  // Two threads may load the same locale at once; the first one stored stays.
  cache().try_emplace(std::string(locale), std::make_shared<const Catalogue>(std::move(catalogue.value)));
  return std::nullopt;
}

TranslateFunc initWithLocale(std::string_view locale) {
  const std::string served =
      hasAsset(catalogueAssetName(locale)) ? std::string(locale) : std::string("en_US");
  auto catalogue = std::make_shared<LazyCatalogue>(served);
  return [catalogue](std::string_view id, const TemplateData& data) {
    return translate(catalogue->get(), id, data);
  };
}

std::string T(std::string_view id, const TemplateData& data) {
  const auto fn = currentOrEnglish();
  return (*fn)(id, data);
}

void setT(TranslateFunc fn) {
  auto next = fn ? std::make_shared<const TranslateFunc>(std::move(fn)) : nullptr;
  std::lock_guard lock(currentMutex());
  current() = std::move(next);
}

}  // namespace korvane::i18n
