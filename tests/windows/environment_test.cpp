// Environment variables on Windows come as UTF-16 and read as UTF-8; set and empty differ from unset.
#include <gtest/gtest.h>
#include <windows.h>

#include "environment/environment.h"

namespace korvane::environment {
namespace {

TEST(Environment, ValuesReadAsUtf8) {
  SetEnvironmentVariableW(L"KORVANE_TEST_VALUE", L"C:\\Users\\J\u00f6rg\\trac\u00e9-\u65e5.log");
  EXPECT_EQ(lookup("KORVANE_TEST_VALUE"), "C:\\Users\\J\xc3\xb6rg\\trac\xc3\xa9-\xe6\x97\xa5.log");
  EXPECT_EQ(lookup("korvane_test_value"), lookup("KORVANE_TEST_VALUE"));  // names ignore case on Windows
  const std::wstring longValue(5000, L'x');
  SetEnvironmentVariableW(L"KORVANE_TEST_VALUE", longValue.c_str());
  EXPECT_EQ(get("KORVANE_TEST_VALUE"), std::string(5000, 'x'));
  SetEnvironmentVariableW(L"KORVANE_TEST_VALUE", L"");
  EXPECT_EQ(lookup("KORVANE_TEST_VALUE"), "");
  SetEnvironmentVariableW(L"KORVANE_TEST_VALUE", nullptr);
  EXPECT_EQ(lookup("KORVANE_TEST_VALUE"), std::nullopt);
}

}  // namespace
}  // namespace korvane::environment
