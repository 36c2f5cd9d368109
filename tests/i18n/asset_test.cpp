// The embedded files.
#include <gtest/gtest.h>

#include "i18n/embedded_assets.h"
#include "i18n/i18n.h"
#include "support/child_process.h"

namespace korvane::i18n {
namespace {

// The source tree's copy is the reference, byte for byte, so embedded data that lags behind an
// edited catalogue fails here.
TEST(I18nAsset, ReturnsTheCatalogueFilesAsWritten) {
  for (const std::string locale : {"en_US", "fr"}) {
    const auto bytes = Asset("i18n/messages/" + locale + ".json");
    ASSERT_TRUE(bytes.ok()) << bytes.err->text();
    EXPECT_EQ(bytes.value,
              korvane::testing::readFile(KORVANE_SOURCE_DIR "/src/i18n/messages/" + locale + ".json"));
  }
}

TEST(I18nAsset, ReadsBackslashesAsSlashes) {
  const auto windows = Asset("i18n\\messages\\fr.json");
  ASSERT_TRUE(windows.ok()) << windows.err->text();
  // Both spellings must give the same bytes; the French phrase below then shows that these are the
  // catalogue's text and not two equal empty results.
  EXPECT_EQ(windows.value, Asset("i18n/messages/fr.json").value);
  EXPECT_NE(windows.value.find("Exécution de la commande"), std::string::npos);
}

// The error quotes the caller's own spelling, so backslashes stay backslashes, and an empty name
// leaves two spaces in the text.
TEST(I18nAsset, UnknownNameIsReportedAsPassed) {
  EXPECT_EQ(Asset("i18n/messages/xx.json").err->text(), "Asset i18n/messages/xx.json not found");
  EXPECT_EQ(Asset("i18n\\messages\\xx.json").err->text(), "Asset i18n\\messages\\xx.json not found");
  EXPECT_EQ(Asset("").err->text(), "Asset  not found");
}

TEST(I18nAsset, DamagedDataIsReportedWithThePath) {
  const EmbeddedAsset& real = embeddedAssets()[0];
  const std::vector<unsigned char> whole(real.data, real.data + real.size);
  std::vector<unsigned char> badCrc = whole;
  badCrc[badCrc.size() - 8] ^= 0xFF;  // the trailer's CRC-32
  const unsigned char notGzip[] = "[{\"id\": \"x\"}] plain text, not compressed";

  struct Case {
    const unsigned char* data;
    size_t size;
    const char* why;
  };
  // The cases fail at successive stages: no gzip magic at the start, a valid header whose data
  // stops midway, and complete data that disagrees with its checksum.
  const Case cases[] = {
      {notGzip, sizeof notGzip, "gzip: invalid header"},
      {whole.data(), whole.size() / 2, "unexpected EOF"},
      {badCrc.data(), badCrc.size(), "gzip: invalid checksum"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset table[] = {{"i18n/messages/bad.json", c.data, c.size}};
    // The lookup succeeds here and the decompression fails. The message therefore carries both
    // spellings: the name as asked for, with backslashes, and the table's path, with slashes.
    const auto bytes = assetFrom(table, "i18n\\messages\\bad.json");
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.err->text(), std::string("Asset i18n\\messages\\bad.json can't read by error: Read "
                                             "\"i18n/messages/bad.json\": ") +
                                     c.why);
  }
}

}  // namespace
}  // namespace korvane::i18n
