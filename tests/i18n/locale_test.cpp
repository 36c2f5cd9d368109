// Choosing the locale from LANG and the host configuration.
#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "support/child_process.h"

namespace korvane::i18n {
namespace {

using korvane::testing::ScopedEnv;

const std::string kWarning = "Using en_US because the configured locale is not supported: ";

struct LocaleCase {
  const char* lang;  // null: LANG unset
  const char* config;
  const char* locale;
  std::string warning;
};

TEST(I18nLocale, ChoosesFromLangThenConfiguration) {
  const LocaleCase cases[] = {
      {nullptr, "", "en_US", ""},
      {nullptr, "fr-FR", "fr", ""},
      {"", "fr_FR", "fr", ""},
      {"en_US.UTF-8", "fr-FR", "en_US", ""},
      {"fr_CA.UTF-8", "", "fr", ""},
      {"fr", "", "fr", ""},
      {"en_GB", "fr-FR", "en_US", kWarning + "en_GB"},
      {"C", "", "en_US", kWarning + "C"},
      {"en", "", "en_US", kWarning + "en"},
      {"zh_TW", "", "en_US", kWarning + "zh_TW"},
      {"FR_fr", "", "en_US", kWarning + "FR_fr"},
      {nullptr, "en-GB", "en_US", kWarning + "en-GB"},
      // Recognised locales without built-in messages: kept (the service is asked for that language),
      // with the warning that English is shown.
      {"de_DE.UTF-8", "", "de", kWarning + "de_DE.UTF-8"},
      {"pt-BR", "", "pt_BR", kWarning + "pt-BR"},
      {"zh-tw", "", "zh_Hant", kWarning + "zh-tw"},
      {"zh_cn", "", "zh_Hans", kWarning + "zh_cn"},
      {"zh_Hans", "", "zh_Hans", kWarning + "zh_Hans"},
  };
  for (const auto& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    const auto [locale, warning] = getSupportedLocale(c.config);
    EXPECT_EQ(locale, c.locale) << "LANG=" << (c.lang ? c.lang : "(unset)") << " config=" << c.config;
    EXPECT_EQ(warning, c.warning) << "LANG=" << (c.lang ? c.lang : "(unset)") << " config=" << c.config;
  }
}

}  // namespace
}  // namespace korvane::i18n
