// The built-in catalogues and the translate function.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "i18n/catalogue.h"
#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

// Every identifier the plug-in passes to T.
const char* const kIdentifiers[] = {
    "Could not get usage for command ({{.Command}})",
    "Error issuing {{.Command}} command, timeout of {{.Time}} reached\n",
    "Unexpected subcommand {{.Command}}, try --help to see subcommands",
    "\nCompleted command {{.Command}}",
    "-v/--verbose flag is deprecated; use CF_TRACE environment variable",
    "Error creating new Duration from string ({{.Time}})",
    "Error parsing command line, could not get usage for command {{.Name}}:  {{.Error}}\n",
    "Error parsing command line, expected {{.Args}} arguments.\n\nUsage:\n\n{{.Usage}}\n",
    "Error parsing command line: {{.Err}}\n\nUsage:\n{{.Usage}}\n",
    "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n{{.Usage}}\n",
    "Error trying to parse command line, could not parse wait '{{.Flag}}' as a duration (eg. 1s, 2m, 1.5h, "
    "1h30m, etc..): {{.Err}}\n",
    "Error trying to parse command line, could not parse quiet flag as bool: {{.Err}}\n",
    "Performing {{.Command}} command",
    "Error issuing info request: {{.Err}}\n",
    "Missing value for argument -{{.Name}}: {{.Usage}}",
    "Invalid URL: {{.Url}}",
    "override ${{.EndPoint}} with scheme://hostname:port of the {{.Root}} service",
    "Error reading response body: {{.Err}}",
    "Unexpected response using service endpoint ({{.EndPoint}}), error code = {{.StatusCode}}, message = "
    "{{.Body}} (headers = {{.Headers}})",
    "Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n",
    "Creating deployment from {{.GroupA}} to {{.GroupB}} in space {{.SpaceName}}, algorithm is "
    "'{{.Algorithm}}'...",
    "Error creating deployment deployment: {{.Status}}\n",
    "Error trying to advance phase: {{.Err}}\n",
    "Error in step command: Must supply -{{.Force}} option when Deployment has autotransition == true\n",
    "Advancing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "Error rolling back deployment ({{.Id}})\n",
    "Rolling back deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "Deleting deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "Error deleting deployment ({{.Id}}), may need to 'rollback' the deployment first\n",
    "Successfully deleted deployment ({{.Id}})\n",
    "Pausing deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "Resuming deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "service endpoint:",
    "server version:",
    "UI endpoint:",
    "backends:",
    "label",
    "id",
    "status",
    "start group",
    "successor group",
    "phase",
    "time remaining",
    "routes",
    "Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
    "The expected phase.  Can be one of: ({{.ValuesAllowed}})",
    "Error checking phase for deployment ({{.Value}}): phase must be one of ({{.AllowedValues}})\n",
    "Error checking phase for deployment, could not parse wait as a duration (eg. 1s, 2m, 1.5h, 1h30m, "
    "etc..): {{.Err}}\n",
    "Current phase ({{.Current}}) after desired phase ({{.Check}})\n",
    "Already in expected phase ({{.Phase}})\n",
    "Waiting {{.Time}} for deployment ({{.Id}}) to transition from current phase ({{.Current}}) to phase "
    "({{.Phase}})\n",
    "Error waiting for deployment ({{.Id}}) in phase ({{.Phase}}) to reach phase ({{.Check}}), timeout of "
    "{{.Time}} reached\n",
    "Error checking status for deployment ({{.Id}}): status must be one of ({{.ValuesAllowed}})\n",
    "Error checking status for deployment, could not parse --wait as a duration (eg. 1s, 2m, 1.5h, 1h30m, "
    "etc..): {{.Err}}\n",
    "Error waiting for deployment ({{.Id}}) in status ({{.Status}}) to reach status ({{.Reach}}), timeout of "
    "{{.Time}} reached\n",
    "Error checking phase for deployment ({{.Id}}): {{.Err}}\n",
    "Refreshed deployment after {{.Time}}: current phase = {{.Current}}, phase to wait for = {{.Phase}}\n",
    "Reached expected phase ({{.Phase}}) for deployment ({{.Id}})\n",
    "Error checking status for deployment ({{.Id}}): {{.Err}}\n",
    "Refreshed deployment after {{.Time}}: current status = {{.Status}}, status to wait for = {{.Value}}\n",
    "Reached expected status ({{.Status}}) for deployment ({{.Id}})\n",
};

// The one identifier whose en_US text differs from it: the catalogue entry lacks the final line
// break. That makes it a probe for whether a text came from the English catalogue or is the bare
// identifier handed back.
const std::string kAlgorithmId =
    "Error checking algorithm value: algorithm must be one of ({{.AllowedValues}})\n";

// Reads a catalogue through the embedded data and the parser, as the program's own pieces do it,
// without touching the translate function in force. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value; after a failure the caller goes on with whatever value
// came with the error.
Catalogue builtIn(const std::string& locale) {
  auto bytes = Asset("i18n/messages/" + locale + ".json");
  EXPECT_TRUE(bytes.ok()) << bytes.err->text();
  auto catalogue = parseCatalogue(locale + ".json", bytes.value);
  EXPECT_TRUE(catalogue.ok()) << catalogue.err->text();
  return catalogue.value;
}

// Gives the placeholders in sorted order with repeats kept. A translation may thus move them
// around to suit its grammar, but may not drop, rename or repeat one: "from {{.GroupA}} to
// {{.GroupB}}" and a text that names GroupB first both give {{.GroupA}}, {{.GroupB}}.
std::vector<std::string> placeholders(const std::string& text) {
  static const std::regex placeholder(R"(\{\{\.[A-Za-z_][A-Za-z0-9_]*\}\})");
  std::vector<std::string> found;
  // The iterator refers to the text and the regex without copying them, so both must outlive the
  // loop. A default-constructed iterator marks the end.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
       ++it) {
    found.push_back(it->str());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The result is signed, so the caller can subtract its one allowed break without wrapping around.
long lineBreaks(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// Puts English back after tests that change the translate function.
class I18nTranslate : public ::testing::Test {
 protected:
  // The translate function is shared by the whole process, so a language left in place would leak
  // into later tests. TearDown also runs when a test stops at a failed ASSERT.
  void TearDown() override { setT({}); }
};

TEST(I18nCatalogue, BothCataloguesHoldEveryIdentifierWithItsPlaceholdersAndLineBreaks) {
  // A change to the list has to be made here as well, which keeps an identifier from being dropped
  // unnoticed.
  ASSERT_EQ(std::size(kIdentifiers), 61u);
  for (const std::string locale : {"en_US", "fr"}) {
    const Catalogue catalogue = builtIn(locale);
    // Equal sizes, together with the lookups below, mean that a catalogue holds no entry the list
    // lacks, provided the list has no duplicates.
    EXPECT_EQ(catalogue.size(), std::size(kIdentifiers)) << locale;
    for (const std::string id : kIdentifiers) {
      const auto entry = catalogue.find(id);
      // This has to be an ASSERT, since the entry is dereferenced on the next line.
      ASSERT_NE(entry, catalogue.end()) << locale << " lacks: " << id;
      const std::string& text = entry->second;
      EXPECT_EQ(placeholders(text), placeholders(id)) << locale << ": " << id;
      // For the algorithm message in en_US the identifier has one line break and the text none, so
      // one is subtracted from the expected count, and the last character is cut off before the
      // texts are compared.
      const bool englishException = locale == "en_US" && id == kAlgorithmId;
      EXPECT_EQ(lineBreaks(text), lineBreaks(id) - (englishException ? 1 : 0)) << locale << ": " << id;
      // The count alone would not notice a break moved from the front to the end, as could happen
      // to "\nCompleted command {{.Command}}".
      EXPECT_EQ(text.starts_with('\n'), id.starts_with('\n')) << locale << ": " << id;
      if (locale == "en_US") {
        EXPECT_EQ(text, englishException ? id.substr(0, id.size() - 1) : id);
      } else if (id != "phase" && id != "routes") {  // the same words in French
        // A French text equal to its identifier is taken for an entry copied and never translated.
        // A new entry that is rightly the same in both languages has to join the exceptions in the
        // condition above.
        EXPECT_NE(text, id) << "not translated: " << id;
      }
    }
  }
}

TEST(I18nCatalogue, ParsesTheFileFormat) {
  // The raw string leaves the backslashes for the JSON parser to decode. Key order, unknown keys
  // with nested values and white space around the array must not matter.
  const auto parsed = parseCatalogue("x.json", R"( [
    {"id": "a \"q\" \\ \/ \t\n", "translation": "caf\u00e9 \ud83d\ude00", "modified": false},
    {"translation": "ignored order", "extra": {"n": [1, -2.5e3, null, true, "s"]}, "id": "b"},
    {"id": "b", "translation": "later wins"},
    {"id": "no translation"}
  ] )");
  ASSERT_TRUE(parsed.ok()) << parsed.err->text();
  EXPECT_EQ(parsed.value.at("a \"q\" \\ / \t\n"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // The identifier "b" occurs twice, so a later entry must overwrite the earlier one.
  EXPECT_EQ(parsed.value.at("b"), "later wins");
  EXPECT_EQ(parsed.value.at("no translation"), "");
  // A missing translation is stored as empty text, and translate answers empty text with the
  // identifier, so the user never sees a blank message for it.
  EXPECT_EQ(translate(parsed.value, "no translation", {}), "no translation");
}

TEST(I18nCatalogue, RejectsMalformedFiles) {
  // In order: no input, an object instead of an array, an entry without an id, an id that is a
  // number, an array left open, an unknown escape, a raw line break inside a string, text after
  // the array, and a misspelt literal. The line break case is an ordinary literal because \n must
  // reach the parser as a real line break.
  const char* const malformed[] = {
      "",
      "{}",
      R"([{"translation": "x"}])",
      R"([{"id": 5, "translation": "x"}])",
      R"([{"id": "a", "translation": "x"})",
      R"([{"id": "a\q", "translation": "x"}])",
      "[{\"id\": \"a\nb\"}]",
      R"([{"id": "a"}] trailing)",
      R"([{"id": "a", "x": tru}])",
  };
  for (const char* json : malformed) {
    const auto parsed = parseCatalogue("x.json", json);
    ASSERT_FALSE(parsed.ok()) << json;
    // Only the prefix with the file name is fixed here; the parser is free to word the reason.
    EXPECT_TRUE(parsed.err->text().starts_with("failed to load x.json: ")) << parsed.err->text();
  }
}

TEST(I18nCatalogue, TranslateFallsBackToTheIdentifier) {
  const Catalogue catalogue = {{"Hello {{.Name}}", "Bonjour {{.Name}}"}, {"{{.Err}}", "{{.Err}}"}};
  EXPECT_EQ(translate(catalogue, "Hello {{.Name}}", {{"Name", "Ana"}}), "Bonjour Ana");
  // The fallback is the identifier as it stands: its placeholder is not filled in, although a
  // value was passed.
  EXPECT_EQ(translate(catalogue, "Bye {{.Name}}", {{"Name", "Ana"}}), "Bye {{.Name}}");
  // The entry exists, but its text becomes empty once Err is filled in. The check for empty text
  // thus applies to the finished result, not just to the stored translation.
  EXPECT_EQ(translate(catalogue, "{{.Err}}", {{"Err", ""}}), "{{.Err}}");
}

// No setT call comes first, so this covers the initial state. The missing line break in the first
// result shows that the English catalogue is really consulted.
TEST_F(I18nTranslate, EnglishIsInForceUntilReplaced) {
  EXPECT_EQ(T(kAlgorithmId, {{"AllowedValues", "rb, rorb"}}),
            "Error checking algorithm value: algorithm must be one of (rb, rorb)");
  EXPECT_EQ(T("Performing {{.Command}} command", {{"Command", "korvane-list"}}),
            "Performing korvane-list command");
  EXPECT_EQ(T("Not in any {{.Catalogue}}", {{"Catalogue", "x"}}), "Not in any {{.Catalogue}}");
  EXPECT_EQ(T("label"), "label");
}

TEST_F(I18nTranslate, FrenchCatalogue) {
  setT(initWithLocale("fr"));
  EXPECT_EQ(T("Performing {{.Command}} command", {{"Command", "korvane-list"}}),
            "Exécution de la commande korvane-list");
  EXPECT_EQ(T("Showing status for deployment {{.DepIdOrLabel}} / space {{.SpaceName}}...",
              {{"DepIdOrLabel", "d1"}, {"SpaceName", "s-guid"}}),
            "Affichage du statut de déploiement d1 / espace s-guid...");
  EXPECT_EQ(T("time remaining"), "temps restant");
  EXPECT_EQ(T("Invalid URL: {{.Url}}", {{"Url", "host:x"}}), "URL non valide : host:x");
  EXPECT_EQ(T("Not in any {{.Catalogue}}"), "Not in any {{.Catalogue}}");
  // Without data, placeholders of a translation have no value.
  EXPECT_EQ(T("Invalid URL: {{.Url}}"), "URL non valide : <no value>");

  // An empty function restores English, which is what the fixture's TearDown relies on.
  setT({});
  EXPECT_EQ(T("time remaining"), "time remaining");
}

TEST_F(I18nTranslate, LocaleWithoutCatalogueShowsEnglish) {
  setT(initWithLocale("de"));
  // The missing line break proves that the English catalogue steps in for the unknown locale. The
  // check after it could not tell, since that text equals its identifier.
  EXPECT_EQ(T(kAlgorithmId, {{"AllowedValues", "rb"}}),
            "Error checking algorithm value: algorithm must be one of (rb)");
  EXPECT_EQ(T("time remaining"), "time remaining");
}

// An empty optional means success and a value is the error. Loading the same locale again must
// succeed too, and for a locale without a file the error is the asset lookup's own text, with no
// "failed to load" prefix.
TEST(I18nCatalogue, LoadFromAsset) {
  EXPECT_FALSE(loadFromAsset("fr").has_value());
  EXPECT_FALSE(loadFromAsset("fr").has_value());  // already loaded
  const auto missing = loadFromAsset("de");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->text(), "Asset i18n/messages/de.json not found");
}

}  // namespace
}  // namespace korvane::i18n
