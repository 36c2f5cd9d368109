// Filling {{.Name}} placeholders.
#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

struct FillCase {
  const char* tmpl;
  TemplateData data;
  const char* expected;
};

TEST(I18nTemplate, FillsPlaceholdersFromData) {
  using namespace std::chrono_literals;
  const FillCase cases[] = {
      {"{{.CommandMessage}}: [{{.Time}}]", {{"CommandMessage", "run"}, {"Time", "12:00"}}, "run: [12:00]"},
      {"{{.CommandMessage}}: [{{.Time}}]", {{"CommandMessage", "run"}}, "run: [<no value>]"},
      {"{{.A}}-{{.A}}/{{.B}}", {{"A", "x"}, {"B", "y"}}, "x-x/y"},
      {"code = {{.StatusCode}}, n = {{.N}}", {{"StatusCode", 201}, {"N", -7L}}, "code = 201, n = -7"},
      {"{{.Err}}\n", {{"Err", Error("boom: no route")}}, "boom: no route\n"},
      {"timeout of {{.Time}} reached", {{"Time", Duration(70s)}}, "timeout of 1m10s reached"},
      {"override ${{.EndPoint}} with",
       {{"EndPoint", "CF_KORVANE_ENDPOINT"}},
       "override $CF_KORVANE_ENDPOINT with"},
      // Text outside placeholders stays as it is, percent signs and stray braces included.
      {"100%% done %s {{.X}}", {{"X", "x"}}, "100%% done %s x"},
      {"{{ not a name }} {{.X", {{"X", "x"}}, "{{ not a name }} {{.X"},
      {"{{ .X }}", {{"X", "x"}}, "x"},
      // A value is inserted as it is, never read as a template itself.
      {"[{{.X}}]", {{"X", "{{.Y}}"}, {"Y", "no"}}, "[{{.Y}}]"},
      {"\nCompleted command {{.Command}}", {}, "\nCompleted command <no value>"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(myT(c.tmpl, c.data), c.expected) << "template: " << c.tmpl;
  }
}

}  // namespace
}  // namespace korvane::i18n
