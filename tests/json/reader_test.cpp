/*
 * Decodes short JSON bodies into two nested test records and compares the fields, or the error
 * text, with what is expected. A body enters through decodeOuter, which gives the root value to
 * readOuter; that tries the known keys on each member and passes nested objects and list items on
 * to readInner. Records are filled in place, so a test that sets fields beforehand can tell which
 * ones the input left alone. errorText turns the optional error into a string, with a fixed marker
 * for success, so one comparison covers both outcomes.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::json {
namespace {

// A record of every kind of member the service's records use.
struct Inner {
  std::string name;
  std::int32_t size = 0;
};
struct Outer {
  std::string id;
  bool flag = false;
  std::int32_t small = 0;
  std::int64_t big = 0;
  std::vector<std::string> tags;
  Inner inner;
  std::vector<Inner> items;
};

// Takes reader, value and target in the order m.list calls its item reader with, so one function
// serves the list items as well as the single inner object.
void readInner(Reader& r, Value& v, Inner& out) {
  // The chain stops at the first call that takes the member. Its result is dropped, so a member
  // that no call takes, such as "extra" in the first test, passes without an error.
  r.object(v, "model.Inner", [&](Member& m) { m.string("name", out.name) || m.int32("size", out.size); });
}

void readOuter(Reader& r, Value& v, Outer& out) {
  r.object(v, "model.Outer", [&](Member& m) {
    // One link for each field, joined by || so that a member already taken is not offered to the
    // links after it. The third argument for "big" is the type name its errors show: they say
    // model.Phase where those of "small" say int32.
    m.string("_id", out.id) || m.boolean("flag", out.flag) || m.int32("small", out.small) ||
        m.int64("big", out.big, "model.Phase") || m.stringList("tags", out.tags) ||
        m.custom("inner", [&](Reader& rr, Value& vv) { readInner(rr, vv, out.inner); }) ||
        m.list("items", out.items, "[]model.Inner", readInner);
  });
}

// The name given here appears when the root itself has the wrong type: the body [1] fails with "Go
// value of type model.Outer". The record is not cleared first, which the tests of null and of
// merging depend on.
MaybeError decodeOuter(std::string_view body, Outer& out) {
  return decode(body, "model.Outer", [&](Reader& r, Value& v) { readOuter(r, v, out); });
}

std::string errorText(const MaybeError& err) {
  return err ? err->text() : "<none>";
}

TEST(Reader, DecodesMembersByFoldedKeyAndIgnoresTheRest) {
  Outer out;
  const auto err = decodeOuter(R"({"_ID":"d1","Flag":true,"SMALL":-2147483648,"big":9223372036854775807,)"
                               R"("tags":["a","",null],"unknown":{"deep":[1,2,{"x":null}]},)"
                               R"("inner":{"name":"web","size":2147483647,"extra":1},)"
                               R"("items":[{"name":"a"},null,{"size":3}], "\u005fid":"d2"})",
                               out);
  EXPECT_EQ(errorText(err), "<none>");
  EXPECT_EQ(out.id, "d2");  // the last of duplicate keys wins, escapes in keys count
  EXPECT_TRUE(out.flag);
  // The ends of both integer ranges are still accepted; the next test of ranges goes one past them
  // and expects a refusal.
  EXPECT_EQ(out.small, INT32_MIN);
  EXPECT_EQ(out.big, INT64_MAX);
  // A null inside a list of strings keeps its place as an empty string, so three entries come out,
  // not two.
  EXPECT_EQ(out.tags, (std::vector<std::string>{"a", "", ""}));
  EXPECT_EQ(out.inner.name, "web");
  EXPECT_EQ(out.inner.size, INT32_MAX);
  // The null between the two objects counts as an item too, and is left with its default values.
  ASSERT_EQ(out.items.size(), 3u);
  EXPECT_EQ(out.items[0].name, "a");
  EXPECT_EQ(out.items[1].name, "");
  EXPECT_EQ(out.items[2].size, 3);
}

TEST(Reader, NullAndAbsentMembersKeepValuesButNullEmptiesALis) {
  Outer out;
  out.id = "keep";
  out.small = 5;
  out.inner.name = "keep";
  out.tags = {"x"};
  // Two items are here and the body lists one: the list shrinks to one, "gone" drops out, and the
  // first item keeps its name while its size goes from 1 to 9.
  out.items = {Inner{"old", 1}, Inner{"gone", 2}};
  EXPECT_EQ(errorText(decodeOuter(R"({"_id":null,"small":null,"inner":null,"tags":null,)"
                                  R"("items":[{"size":9}]})",
                                  out)),
            "<none>");
  EXPECT_EQ(out.id, "keep");
  EXPECT_EQ(out.small, 5);
  EXPECT_EQ(out.inner.name, "keep");
  EXPECT_TRUE(out.tags.empty());
  // A list decodes into the elements already there (the second key of a duplicate pair merges).
  ASSERT_EQ(out.items.size(), 1u);
  EXPECT_EQ(out.items[0].name, "old");
  EXPECT_EQ(out.items[0].size, 9);

  Outer fresh;
  // A root of null is accepted and changes nothing, as is an empty object with blanks around it.
  EXPECT_EQ(errorText(decodeOuter("null", fresh)), "<none>");
  EXPECT_EQ(errorText(decodeOuter(" {} ", fresh)), "<none>");
  EXPECT_EQ(fresh.id, "");
}

// In a message the innermost record comes first, without its "model." prefix, then the keys from
// the root: a bad size inside inner reads Inner.inner.size. List items add no index, so a bad size
// in any of them reads Inner.items.size.
TEST(Reader, WrongTypesAndRangesFailWithTheMemberPath) {
  struct Case {
    const char* body;
    const char* error;
  };
  // The digits are quoted only where an integer was wanted and the number does not fit; a number
  // in place of a string is just called "number". Integer members take no fraction or exponent, so
  // 1e3 is refused although it equals 1000.
  const Case cases[] = {
      {R"({"big":"3"})", "json: cannot unmarshal string into Go struct field Outer.big of type model.Phase"},
      {R"({"small":2147483648})",
       "json: cannot unmarshal number 2147483648 into Go struct field Outer.small of type int32"},
      {R"({"small":-2147483649})",
       "json: cannot unmarshal number -2147483649 into Go struct field Outer.small of type int32"},
      {R"({"small":1.5})",
       "json: cannot unmarshal number 1.5 into Go struct field Outer.small of type int32"},
      {R"({"big":1e3 })",
       "json: cannot unmarshal number 1e3 into Go struct field Outer.big of type model.Phase"},
      {R"({"big":9223372036854775808})",
       "json: cannot unmarshal number 9223372036854775808 into Go struct field Outer.big of type "
       "model.Phase"},
      {R"({"_id":5})", "json: cannot unmarshal number into Go struct field Outer._id of type string"},
      {R"({"flag":"true"})", "json: cannot unmarshal string into Go struct field Outer.flag of type bool"},
      {R"({"tags":"a"})", "json: cannot unmarshal string into Go struct field Outer.tags of type []string"},
      {R"({"tags":[1]})", "json: cannot unmarshal number into Go struct field Outer.tags of type string"},
      {R"({"inner":[]})",
       "json: cannot unmarshal array into Go struct field Outer.inner of type model.Inner"},
      {R"({"inner":{"size":"2"}})",
       "json: cannot unmarshal string into Go struct field Inner.inner.size of type int32"},
      {R"({"items":[{"size":true}]})",
       "json: cannot unmarshal bool into Go struct field Inner.items.size of type int32"},
      {R"({"items":[7]})",
       "json: cannot unmarshal number into Go struct field Outer.items of type model.Inner"},
      {R"([1])", "json: cannot unmarshal array into Go value of type model.Outer"},
      {R"("x")", "json: cannot unmarshal string into Go value of type model.Outer"},
      {R"(42)", "json: cannot unmarshal number into Go value of type model.Outer"},
  };
  for (const auto& c : cases) {
    Outer out;
    EXPECT_EQ(errorText(decodeOuter(c.body, out)), c.error) << c.body;
  }
}

// Decoding goes on after a type error: "big" fails as well, but its error is dropped in favour of
// the one for "small". A caller that gets an error may therefore hold a partly filled record.
TEST(Reader, ATypeErrorKeepsTheFirstErrorAndFillsTheOtherMembers) {
  Outer out;
  EXPECT_EQ(errorText(decodeOuter(R"({"small":"a","_id":"d","big":"b","flag":true})", out)),
            "json: cannot unmarshal string into Go struct field Outer.small of type int32");
  EXPECT_EQ(out.id, "d");
  EXPECT_TRUE(out.flag);
}

TEST(Reader, MalformedInputIsASyntaxError) {
  struct Case {
    std::string body;
    const char* error;
  };
  // The message names the first character that cannot stand where it is. In 01 the zero is already
  // a complete number, so the 1 is reported as following a finished key:value pair and not as a
  // bad number.
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {"  \n", "unexpected end of JSON input"},
      {R"({"_id":"d")", "unexpected end of JSON input"},
      {"<html><body>Bad gateway</body></html>", "invalid character '<' looking for beginning of value"},
      {R"({"_id":"d"} x)", "invalid character 'x' after top-level value"},
      {R"({"_id":"d"}})", "invalid character '}' after top-level value"},
      {R"({"_id" "d"})", "invalid character '\"' after object key"},
      {R"({"_id":"d" "x":1})", "invalid character '\"' after object key:value pair"},
      {R"({_id:1})", "invalid character '_' looking for beginning of object key string"},
      {R"({"small":01})", "invalid character '1' after object key:value pair"},
      {R"({"small":-})", "invalid character '}' in numeric literal"},
      {R"({"flag":tru})", "invalid character '}' in literal true (expecting 'e')"},
      {"{\"_id\":\"a\tb\"}", "invalid character '\\t' in string literal"},
      {R"({"_id":"\x"})", "invalid character 'x' in string escape code"},
      // At the end of the text a blank is read where the literal needs an 'l'.
      {R"(nul)", "invalid character ' ' in literal null (expecting 'l')"},
      {R"(nulx)", "invalid character 'x' in literal null (expecting 'l')"},
      // Faults inside members that decoding skips fail the whole document.
      {R"({"unknown":[1,,2],"_id":"x"})", "invalid character ',' looking for beginning of value"},
      {R"({"unknown":tru,"_id":"x"})", "invalid character ',' in literal true (expecting 'e')"},
      {R"({"unknown":01,"_id":"x"})", "invalid character '1' after object key:value pair"},
      {R"({"unknown":{"a":[{"b":nul}]},"_id":"x"})", "invalid character '}' in literal null (expecting 'l')"},
      {R"({"_id":"x","unknown":"a)"
       "\x01"
       R"("})",
       "invalid character '\\x01' in string literal"},
      {R"({"_id":"x","unknown":[1 2]})", "invalid character '2' after array element"},
      {R"({"_id":"x","unknown":{"a":1,}})",
       "invalid character '}' looking for beginning of object key string"},
  };
  for (const auto& c : cases) {
    Outer out;
    EXPECT_EQ(errorText(decodeOuter(c.body, out)), c.error) << c.body;
  }
}

TEST(Reader, RefusesNestingBeyondTheLimitAndReadsBrokenTextAsReplacementCharacters) {
  Outer out;
  // The whole document is checked, skipped members included: 10,000 levels anywhere are accepted,
  // one more is refused at the bracket that opens it.
  const auto nestedIn = [](size_t levels) {
    // The outer object is itself one level, hence one bracket fewer: for 10000 there are 9,999
    // arrays inside it.
    return std::string(R"({"unknown":)") + std::string(levels - 1, '[') + std::string(levels - 1, ']') +
           R"(,"_id":"deep"})";
  };
  out = {};
  EXPECT_EQ(errorText(decodeOuter(nestedIn(10000), out)), "<none>");
  EXPECT_EQ(out.id, "deep");
  EXPECT_EQ(errorText(decodeOuter(nestedIn(10001), out)), "invalid character '[' exceeded max depth");
  EXPECT_EQ(errorText(decodeOuter(nestedIn(100000), out)), "invalid character '[' exceeded max depth");
  // The depth is exceeded at the 10,001st bracket, before the stray x is reached, so the x is not
  // the fault reported.
  EXPECT_EQ(errorText(decodeOuter(std::string(100000, '[') + "x", out)),
            "invalid character '[' exceeded max depth");
  // A syntax error before the depth is exceeded is the one reported.
  EXPECT_EQ(errorText(decodeOuter("[x" + std::string(20000, '['), out)),
            "invalid character 'x' looking for beginning of value");

  // Text the parser refuses but the service's other clients read: U+FFFD for each broken piece,
  // in a member that is read and in one that is skipped.
  out = {};
  EXPECT_EQ(errorText(decodeOuter("{\"x\":\"\xC0\x80\",\"_id\":\"a\xFF\\ud800b\"}", out)), "<none>");
  // The byte FF and the lone surrogate escape give one U+FFFD each. The escape takes exactly four
  // hexadecimal digits, so the b after it is ordinary text.
  EXPECT_EQ(out.id, "a\uFFFD\uFFFDb");
}

TEST(Reader, DecodeBufferUsesSpareCapacityAsPadding) {
  std::string body = R"({"_id":"buffered"})";
  // simdjson may read past the end of the text and needs SIMDJSON_PADDING allocated bytes there.
  // Reserving raises the capacity and leaves the size at the length of the JSON, so the padding
  // never counts as input.
  body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
  Outer out;
  EXPECT_EQ(errorText(decodeBuffer(body, "model.Outer", [&](Reader& r, Value& v) { readOuter(r, v, out); })),
            "<none>");
  EXPECT_EQ(out.id, "buffered");
}

}  // namespace
}  // namespace korvane::json

namespace korvane::json {
namespace {

// 1e400 is larger than any double and the 30-digit integer needs more than 64 bits, yet both
// follow the number grammar. In a skipped member they are passed over; in "big" the same 1e400 is
// a type error that quotes it.
TEST(Reader, WellFormedNumbersBeyondEveryRangeAreNoSyntaxError) {
  Outer out;
  EXPECT_EQ(
      errorText(decodeOuter(R"({"unknown":[1e400,-1e400,123456789012345678901234567890],"_id":"n"})", out)),
      "<none>");
  EXPECT_EQ(out.id, "n");
  EXPECT_EQ(errorText(decodeOuter(R"({"big":1e400})", out)),
            "json: cannot unmarshal number 1e400 into Go struct field Outer.big of type model.Phase");
}

}  // namespace
}  // namespace korvane::json
