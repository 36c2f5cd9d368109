/*
 * Builds JSON text with Writer and compares it with the exact string expected, then checks the
 * escaping of single strings through appendQuoted. The calls follow the shape of the document: a
 * key before each member's value, and an end for each begin. The caller writes no commas or
 * colons; the writer puts them in.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

namespace korvane::json {
namespace {

TEST(Writer, WritesCompactMembersInOrder) {
  Writer w;
  w.beginObject();
  w.key("phases");
  w.beginArray();
  for (int id = 1; id <= 2; ++id) {
    w.beginObject();
    w.key("desired_duration");
    w.number(-7);
    w.key("id");
    w.number(id);
    w.endObject();
  }
  w.endArray();
  w.key("label");
  w.string("");
  w.key("auto");
  w.boolean(true);
  w.key("none");
  w.null();
  w.key("list");
  w.beginArray();
  w.endArray();
  w.endObject();
  EXPECT_EQ(w.text(), R"({"phases":[{"desired_duration":-7,"id":1},{"desired_duration":-7,"id":2}],)"
                      R"("label":"","auto":true,"none":null,"list":[]})");
}

TEST(Writer, EscapesStringsLikeTheServiceClients) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\r\t\b\f", R"("\n\r\t\u0008\u000c")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"bad\xFF"
       "x\xC3",
       R"("bad\ufffdx\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // an encoded surrogate is not valid UTF-8
      {"%s %d", R"("%s %d")"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendQuoted(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

}  // namespace
}  // namespace korvane::json
