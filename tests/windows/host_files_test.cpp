// The host configuration on Windows: where it is (CF_HOME, HOMEDRIVE and HOMEPATH, USERPROFILE),
// paths joined and cleaned with Windows' separators and volumes, files with non-ASCII names read
// through the wide-character calls, and the system's texts in the errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "config/config.h"
#include "config/host_files.h"
#include "errors/system_error.h"
#include "text/utf16.h"

namespace korvane::config {
namespace {

// Sets (or with null, removes) an environment variable for the life of the object.
class Env {
 public:
  Env(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buffer[1024];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    had_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_.assign(buffer, n);
    SetEnvironmentVariableW(name, value);
  }
  ~Env() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

 private:
  std::wstring name_;
  bool had_ = false;
  std::wstring old_;
};

TEST(HostFiles, PathsAreJoinedWithWindowsSeparators) {
  const struct {
    std::vector<std::string_view> parts;
    std::string joined;
  } cases[] = {
      {{"C:\\Users\\J\xc3\xb6rg", ".cf", "config.json"}, "C:\\Users\\J\xc3\xb6rg\\.cf\\config.json"},
      {{"C:/Users/x/", "config.json"}, "C:\\Users\\x\\config.json"},
      {{"C:\\a\\\\b\\.\\c\\..", "config.json"}, "C:\\a\\b\\config.json"},
      {{"C:", "config.json"}, "C:config.json"},
      {{"\\\\server\\share\\home", ".cf", "config.json"}, "\\\\server\\share\\home\\.cf\\config.json"},
      {{"\\Users\\x", "..\\..\\..", "config.json"}, "\\config.json"},
      {{"", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.parts), c.joined);
}

TEST(HostFiles, HomeIsHomeDriveAndHomePathElseTheProfile) {
  Env home(L"HOME", L"C:\\not-this");  // HOME is not Windows'
  {
    Env drive(L"HOMEDRIVE", L"D:"), path(L"HOMEPATH", L"\\Users\\J\u00f6rg"),
        profile(L"USERPROFILE", L"C:\\p");
    EXPECT_EQ(getHomeDirectory().value, "D:\\Users\\J\xc3\xb6rg");
  }
  {
    Env drive(L"HOMEDRIVE", nullptr), path(L"HOMEPATH", nullptr), profile(L"USERPROFILE", L"C:\\p");
    EXPECT_EQ(getHomeDirectory().value, "C:\\p");
  }
  Env drive(L"HOMEDRIVE", nullptr), path(L"HOMEPATH", nullptr), profile(L"USERPROFILE", nullptr);
  EXPECT_EQ(getHomeDirectory().err->text(),
            "Error trying to get home directory: %userprofile% is not defined");
}

TEST(HostFiles, FilesWithNonAsciiNamesAreReadAndMissingOnesNamed) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"korvane-\u00e9t\u00e9-\u65e5";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\config.json";
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, "{\"Locale\":\"fr-FR\"}", 18, &written, nullptr);
  CloseHandle(h);

  const std::string path = text::fromUtf16(file);
  EXPECT_FALSE(isMissing(path));
  EXPECT_EQ(readBounded(path, 100).value, "{\"Locale\":\"fr-FR\"}");
  EXPECT_EQ(readBounded(path, 10).err->text(), "read " + path + ": file is larger than 10 bytes");
  {
    Env cfHome(L"CF_HOME", folder.c_str());
    EXPECT_EQ(GetCFConfigJson().value.Locale, "fr-FR");
  }
  DeleteFileW(file.c_str());
  EXPECT_TRUE(isMissing(path));
  // The system's own text ("The system cannot find the file specified."), as a Go client on Windows
  // reports it.
  EXPECT_EQ(readBounded(path, 100).err->text(),
            "open " + path + ": " + errors::systemErrorText(ERROR_FILE_NOT_FOUND));
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace korvane::config
