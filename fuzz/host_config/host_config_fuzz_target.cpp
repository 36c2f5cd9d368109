// Fuzz entry: any bytes as the host CLI's configuration file, decoded into the fields the commands
// use, and the locale it names through the locale choice (with LANG unset, so the file decides).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config.h"
#include "i18n/i18n.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool langUnset = ::unsetenv("LANG") == 0;
  (void)langUnset;
  const auto config =
      korvane::config::decodeCFConfigJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (config.ok()) (void)korvane::i18n::getSupportedLocale(config.value.Locale);
  return 0;
}
