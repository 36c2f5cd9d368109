/*
 * Checks where the host's configuration file is looked for, how its JSON is decoded and how the
 * home directory is found. The tests lay out temporary directories, point HOME and CF_HOME at them
 * through ScopedEnv and call GetCFConfigJson, whose result holds either a value or an err with the
 * complete message. HOME stays set even where CF_HOME decides, because a home directory that
 * cannot be found fails the call in any case. The messages are compared word for word, so their
 * nesting is part of what is fixed here.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/host_files.h"
#include "config/passwd_file.h"
#include "output/streams.h"
#include "support/child_process.h"

namespace korvane::config {
namespace {

using korvane::testing::ScopedEnv;
using korvane::testing::TempDir;

// The errors of GetCFConfigJson start with this. kAccess follows when the file or its directory
// cannot be reached or read; a decoding error comes straight after kPrefix.
const std::string kPrefix = "Error getting cf config: ";
const std::string kAccess = "Error trying to access cf config.json file: ";

// A home directory holding .cf/config.json with the given text.
struct Home {
  TempDir dir;
  explicit Home(const std::string& config) {
    ::mkdir(dir.file(".cf").c_str(), 0700);
    dir.write(".cf/config.json", config);
  }
};

TEST(CFConfigJson, IsReadFromCfHomeOrTheHomeDirectory) {
  Home home(R"({"Locale":"from-home"})");
  TempDir cfHome;
  cfHome.write("config.json", R"({"Locale":"from-cf-home"})");
  ::mkdir(cfHome.file(".cf").c_str(), 0700);
  // A decoy: with CF_HOME the file directly in the folder is used, while HOME is followed by .cf.
  cfHome.write(".cf/config.json", R"({"Locale":"wrong"})");

  ScopedEnv setHome("HOME", home.dir.path().c_str());
  {
    ScopedEnv unset("CF_HOME", nullptr);
    EXPECT_EQ(GetCFConfigJson().value.Locale, "from-home");
  }
  {
    ScopedEnv empty("CF_HOME", "");
    EXPECT_EQ(GetCFConfigJson().value.Locale, "from-home");
  }
  {
    ScopedEnv set("CF_HOME", cfHome.path().c_str());
    EXPECT_EQ(GetCFConfigJson().value.Locale, "from-cf-home");
  }
  {
    // The path is cleaned up before use, which shows in the messages.
    ScopedEnv set("CF_HOME", (cfHome.path() + "//missing/../gone/").c_str());
    // The cleaning works on the text alone: the double slash, missing/.. and the last slash go,
    // though no directory called missing exists.
    EXPECT_EQ(GetCFConfigJson().err->text(),
              kPrefix + kAccess + "open " + cfHome.path() + "/gone/config.json: no such file or directory");
  }
}

TEST(CFConfigJson, UnderCfHomeTheFileInTheFolderComesBeforeTheOneCfKeepsInDotCf) {
  const struct {
    const char* layout;
    bool inFolder;
    bool inDotCf;
    std::string locale;  // empty: the missing-file error
  } cases[] = {
      {"only $CF_HOME/config.json", true, false, "folder"},
      {"only $CF_HOME/.cf/config.json", false, true, "dot-cf"},
      {"both: the first wins", true, true, "folder"},
      {"neither", false, false, ""},
  };
  // A readable file under HOME stands by in each case, so a fall-back to it would show up as
  // from-home or as an unexpected success in the last row.
  Home home(R"({"Locale":"from-home"})");
  ScopedEnv setHome("HOME", home.dir.path().c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    TempDir cfHome;
    if (c.inFolder) cfHome.write("config.json", R"({"Locale":"folder"})");
    ::mkdir(cfHome.file(".cf").c_str(), 0700);
    if (c.inDotCf) cfHome.write(".cf/config.json", R"({"Locale":"dot-cf"})");
    ScopedEnv set("CF_HOME", cfHome.path().c_str());
    const auto result = GetCFConfigJson();
    if (c.locale.empty()) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.err->text(),
                kPrefix + kAccess + "open " + cfHome.path() + "/config.json: no such file or directory");
    } else {
      ASSERT_TRUE(result.ok()) << result.err->text();
      EXPECT_EQ(result.value.Locale, c.locale);
    }
  }

  // A file in .cf that exists but cannot be read is reported under its own name; an unreadable
  // entry in the folder itself is not passed over.
  TempDir cfHome;
  ::mkdir(cfHome.file(".cf").c_str(), 0700);
  ::mkdir(cfHome.file(".cf/config.json").c_str(), 0700);
  // A directory can be opened for reading but not read, so the message says read instead of open.
  ScopedEnv set("CF_HOME", cfHome.path().c_str());
  EXPECT_EQ(GetCFConfigJson().err->text(),
            kPrefix + kAccess + "read " + cfHome.path() + "/.cf/config.json: is a directory");
  ::mkdir(cfHome.file("config.json").c_str(), 0700);
  // Both entries are directories now, and the one in the folder is reported: only a missing entry
  // sends the look-up on to .cf.
  EXPECT_EQ(GetCFConfigJson().err->text(),
            kPrefix + kAccess + "read " + cfHome.path() + "/config.json: is a directory");
}

TEST(CFConfigJson, DecodesKeysWithoutRegardToCaseAndIgnoresOtherMembers) {
  Home home(R"({
    "ConfigVersion": 3, "Target": "https://api.example.com", "AccessToken": "bearer t0k",
    "spacefields": {"GUID": "space-1", "name": "dev", "AllowSSH": true},
    "OrganizationFields": {"Guid": "org-1", "Name": "acme", "QuotaDefinition": {"name": "q"}},
    "LOCALE": "fr-FR", "Locale": null,
    "PluginRepos": [{"Name": "x", "URL": "u"}]})");
  ScopedEnv setHome("HOME", home.dir.path().c_str());
  ScopedEnv unset("CF_HOME", nullptr);
  const auto result = GetCFConfigJson();
  ASSERT_TRUE(result.ok()) << result.err->text();
  EXPECT_EQ(result.value.AccessToken, "bearer t0k");
  EXPECT_EQ(result.value.SpaceFields.Guid, "space-1");
  EXPECT_EQ(result.value.SpaceFields.Name, "dev");
  EXPECT_EQ(result.value.OrganizationFields.Guid, "org-1");
  EXPECT_EQ(result.value.OrganizationFields.Name, "acme");
  EXPECT_EQ(result.value.Locale, "fr-FR");  // null leaves the earlier value
}

TEST(CFConfigJson, BrokenTextReadsAsReplacementCharactersAsTheHostReadsIt) {
  // The byte FF cannot occur in UTF-8 and becomes U+FFFD. The bad bytes under Other, an ignored
  // key, do not fail the file either.
  Home home("{\"SpaceFields\":{\"Name\":\"d\xFF\"},\"Other\":\"\xC0\x80\"}");
  ScopedEnv setHome("HOME", home.dir.path().c_str());
  ScopedEnv unset("CF_HOME", nullptr);
  const auto result = GetCFConfigJson();
  ASSERT_TRUE(result.ok()) << result.err->text();
  EXPECT_EQ(result.value.SpaceFields.Name, "d\uFFFD");
}

TEST(CFConfigJson, FileWithoutSpaceGivesEmptyFields) {
  Home home("{}");
  ScopedEnv setHome("HOME", home.dir.path().c_str());
  ScopedEnv unset("CF_HOME", nullptr);
  const auto result = GetCFConfigJson();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value.SpaceFields.Guid, "");
  EXPECT_EQ(result.value.Locale, "");
}

TEST(CFConfigJson, RefusesUnusableFilesWithTheConfigurationError) {
  // An empty file and text after the value are errors too. A wrong type names the field path, and
  // of two wrong types the first is reported, Locale before Guid. The last case nests 200,000
  // lists under a key that is otherwise ignored, so the depth limit holds for skipped values as
  // well.
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end of JSON input"},
      {"nope", "invalid character 'o' in literal null (expecting 'u')"},
      {R"({"Locale":"a"} x)", "invalid character 'x' after top-level value"},
      {"[]", "json: cannot unmarshal array into Go value of type util.CFConfigJson"},
      {R"({"SpaceFields":[]})",
       "json: cannot unmarshal array into Go struct field CFConfigJson.SpaceFields of type "
       "util.CFConfigJsonSpaceFields"},
      {R"({"Locale":1,"SpaceFields":{"Guid":2}})",
       "json: cannot unmarshal number into Go struct field CFConfigJson.Locale of type string"},
      {"{\"x\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}",
       "invalid character '[' exceeded max depth"},
  };
  for (const auto& [config, error] : cases) {
    // Cut to 40 characters because the last case is over 400,000 long.
    SCOPED_TRACE(config.substr(0, 40));
    Home home(config);
    ScopedEnv setHome("HOME", home.dir.path().c_str());
    ScopedEnv unset("CF_HOME", nullptr);
    const auto result = GetCFConfigJson();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.err->text(), kPrefix + error);
  }
}

TEST(CFConfigJson, ReadingErrorsNestInsideTheConfigurationError) {
  TempDir dir;
  ScopedEnv setHome("HOME", dir.path().c_str());
  {
    ScopedEnv unset("CF_HOME", nullptr);
    EXPECT_EQ(GetCFConfigJson().err->text(),
              kPrefix + kAccess + "open " + dir.path() + "/.cf/config.json: no such file or directory");
  }
  ::mkdir(dir.file("config.json").c_str(), 0700);
  ScopedEnv set("CF_HOME", dir.path().c_str());
  EXPECT_EQ(GetCFConfigJson().err->text(),
            kPrefix + kAccess + "read " + dir.path() + "/config.json: is a directory");

  // A file past the size limit is refused without being read whole.
  TempDir big;
  // The text is 13 bytes longer than the limit and would decode without it, so size alone can be
  // the reason for the refusal.
  big.write("config.json", "{\"Locale\":\"" + std::string(kMaxConfigFileBytes, 'x') + "\"}");
  ScopedEnv setBig("CF_HOME", big.path().c_str());
  EXPECT_EQ(GetCFConfigJson().err->text(),
            kPrefix + kAccess + "read " + big.path() + "/config.json: file is larger than 16777216 bytes");
}

TEST(CFConfigJson, NamedPipeWithoutWriterDoesNotBlock) {
  TempDir dir;
  // Opening a pipe for reading normally waits for a writer. Here it has to read as an empty file,
  // which gives the same message as the empty text above; if it waited, the test would hang
  // instead of failing.
  ASSERT_EQ(::mkfifo(dir.file("config.json").c_str(), 0600), 0);
  ScopedEnv setHome("HOME", dir.path().c_str());
  ScopedEnv set("CF_HOME", dir.path().c_str());
  EXPECT_EQ(GetCFConfigJson().err->text(), kPrefix + "unexpected end of JSON input");
}

TEST(HomeDirectory, ComesFromHomeOrTheAccountRecord) {
  {
    ScopedEnv setHome("HOME", "/some/where");
    EXPECT_EQ(getHomeDirectory().value, "/some/where");
  }
  const passwd* record = ::getpwuid(::getuid());
  ASSERT_NE(record, nullptr);
  // Unset and empty HOME are treated alike: both lead to the account record.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv unsetHome("HOME", value);
    const auto home = getHomeDirectory();
    ASSERT_TRUE(home.ok());
    EXPECT_EQ(home.value, record->pw_dir);
  }
}

// The account file as Go's own look-up reads it: the line of the user id, NIS lines skipped, short
// or malformed lines passed over.
TEST(HomeDirectory, IsTheSixthFieldOfTheUsersLineInThePasswdFile) {
  // Four other lines come near user 1000 and must lose: +nis is an NIS entry, short has too few
  // fields, bad has a user id that is not a number, and late comes after the first match. bob has
  // just six fields, without a shell, and still counts.
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "+nis:x:1000:1000::/nis:/bin/sh\n"
      "short:x:1000:1000\n"
      "bad:x:1000x:1000::/bad:/bin/sh\n"
      "alice:x:1000:1000:Alice,,,:/home/alice:/bin/bash\r\n"
      "bob:x:1001:1001::/home/bob\n"
      "late:x:1000:1000::/late:/bin/sh";
  EXPECT_EQ(homeInPasswd(passwd, 0), "/root");
  EXPECT_EQ(homeInPasswd(passwd, 1000), "/home/alice");
  EXPECT_EQ(homeInPasswd(passwd, 1001), "/home/bob");
  EXPECT_EQ(homeInPasswd(passwd, 1002), std::nullopt);
  EXPECT_EQ(homeInPasswd("", 0), std::nullopt);
}

TEST(HomeDirectory, UnknownAccountFailsEvenWithCfHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to switch to a user id without an account record";
  // A process that gives up root through setuid cannot take it back, so this runs in a child.
  // Status 3 marks a failed switch and is caught by the status check below.
  const auto result = korvane::testing::runInChild([] {
    if (::setuid(54321) != 0) return 3;
    ScopedEnv unsetHome("HOME", nullptr);
    ScopedEnv cfHome("CF_HOME", "/tmp");
    output::writeStdout(getHomeDirectory().err->text() + "\n" + GetCFConfigJson().err->text());
    return 0;
  });
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Error trying to get home directory: user: unknown userid 54321\n" + kPrefix +
                            kAccess + "Error trying to get home directory: user: unknown userid 54321");
}

}  // namespace
}  // namespace korvane::config
