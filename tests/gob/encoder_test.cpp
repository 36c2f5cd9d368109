/*
 * Checks the gob encoder in two ways: byte for byte, against recorded streams and literal bytes,
 * and by decoding its output again and reading the fields by name. An Encoder keeps the state of
 * one stream, so calls of the same connection share one, while independent cases make their own.
 * encode() appends its bytes to the string it is given and returns an error that tests false on
 * success, hence the ASSERT_FALSE around it.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "fixture_streams.h"
#include "gob/decoder.h"
#include "gob/encoder.h"

namespace korvane::gob {
namespace {

// A view without a copy: the string must outlive the span.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Built once, so repeated calls hand the encoder the same type object. The values given with it
// follow the field order: ServiceMethod, then Seq.
TypePtr requestType() {
  static const TypePtr t = makeStruct("Request", {{"ServiceMethod", stringType()}, {"Seq", uintType()}});
  return t;
}

TEST(GobEncoder, ReproducesTheReferenceBytesOfACall) {
  Encoder encoder;
  std::string out;
  ASSERT_FALSE(encoder.encode(
      requestType(), Value::ofStruct({Value::ofString("CliRpcCmd.Username"), Value::ofUint(0)}), out));
  // A call is two values in a row, the request header and then its argument, here an empty string.
  // Both go into the same string, as the fixture holds them together.
  ASSERT_FALSE(encoder.encode(stringType(), Value::ofString(""), out));
  EXPECT_EQ(out, testing::fixtureBytes("03-username.c2s.bin"));
}

TEST(GobEncoder, SecondCallOnAStreamSendsNoDefinitionsAndCountsSeq) {
  // One encoder serves both calls, so the type definition sent with the first is not repeated in
  // the second. A new encoder for the second call would send it again and break the comparison
  // below.
  Encoder encoder;
  std::string first;
  std::string second;
  ASSERT_FALSE(encoder.encode(
      requestType(), Value::ofStruct({Value::ofString("CliRpcCmd.Username"), Value::ofUint(0)}), first));
  ASSERT_FALSE(encoder.encode(stringType(), Value::ofString(""), first));
  ASSERT_FALSE(encoder.encode(requestType(),
                              Value::ofStruct({Value::ofString("CliRpcCmd.GetCurrentOrg"), Value::ofUint(1)}),
                              second));
  ASSERT_FALSE(encoder.encode(stringType(), Value::ofString(""), second));
  // The two calls of one connection, as Go's client wrote them.
  EXPECT_EQ(first + second, testing::fixtureBytes("14-two-calls-one-connection.c2s.bin"));
}

TEST(GobEncoder, TopLevelValuesThatAreNotStructsAreSentEvenWhenZero) {
  // The byte strings carry explicit lengths because they contain NUL, where a plain C string would
  // end. "alice" stands in a literal of its own since its "a" is a hex digit and would otherwise
  // be read as part of the \x05 escape.
  const struct {
    TypePtr type;
    Value value;
    std::string bytes;
  } cases[] = {
      {stringType(), Value::ofString(""), std::string("\x03\x0c\x00\x00", 4)},
      {stringType(), Value::ofString("alice"),
       std::string("\x08\x0c\x00\x05"
                   "alice",
                   9)},
      {boolType(), Value::ofBool(true), std::string("\x03\x02\x00\x01", 4)},
      {boolType(), Value::ofBool(false), std::string("\x03\x02\x00\x00", 4)},
  };
  for (const auto& c : cases) {
    // A new encoder for each case keeps the expected bytes independent of the cases before it.
    Encoder encoder;
    std::string out;
    ASSERT_FALSE(encoder.encode(c.type, c.value, out));
    EXPECT_EQ(out, c.bytes);
  }
  // An unnamed []string defined at top level, as in the core-command call.
  Encoder encoder;
  std::string out;
  ASSERT_FALSE(encoder.encode(makeSlice("", stringType()), Value::ofSlice({Value::ofString("apps")}), out));
  // The length 23 is the 13 bytes of the literal's first row plus the 10 of the other two.
  EXPECT_EQ(out, std::string("\x0c\xff\x81\x02\x01\x02\xff\x82\x00\x01\x0c\x00\x00"
                             "\x09\xff\x82\x00\x01\x04"
                             "apps",
                             23));
}

// A record using every kind the encoder writes; decoded again by our decoder.
TEST(GobEncoder, EveryKindRoundTripsAndZeroFieldsAreLeftOut) {
  auto inner = makeStruct("Inner", {{"Flag", boolType()}, {"Count", intType()}});
  // The values below are matched to these fields by position, so a field added here needs its
  // value at the same place there.
  auto record = makeStruct("Record", {{"Text", stringType()},
                                      {"Signed", intType()},
                                      {"Unsigned", uintType()},
                                      {"Ratio", floatType()},
                                      {"Pair", complexType()},
                                      {"Raw", bytesType()},
                                      {"Inner", inner},
                                      {"Empty", inner},
                                      {"List", makeSlice("[]int", intType())},
                                      {"Fixed", makeArray("[2]string", stringType(), 2)},
                                      {"ByNumber", makeMap("map[int]string", intType(), stringType())},
                                      {"Nil", makeMap("map[string]string", stringType(), stringType())},
                                      {"NotNil", makeMap("map[string]string", stringType(), stringType())},
                                      {"Zero", intType()}});
  // The complex value is put together by hand: the kind has to be set along with its two parts.
  Value pair;
  pair.kind = Kind::Complex;
  pair.real = 1.5;
  pair.imaginary = -2;
  Value value = Value::ofStruct({
      Value::ofString("é→"),
      Value::ofInt(-7),
      Value::ofUint(1u << 20),
      Value::ofFloat(0.25),
      pair,
      Value::ofBytes(std::string("\0\xff", 2)),
      Value::ofStruct({Value::ofBool(true), Value::ofInt(3)}),
      Value::ofStruct({Value::ofBool(false), Value::ofInt(0)}),
      Value::ofSlice({Value::ofInt(0), Value::ofInt(-1)}),
      [] {
        // An array is made as a slice whose kind is then changed; its two items match the length
        // declared for "Fixed".
        Value a = Value::ofSlice({Value::ofString("x"), Value::ofString("")});
        a.kind = Kind::Array;
        return a;
      }(),
      Value::ofMap(
          {{Value::ofInt(9), Value::ofString("nine")}, {Value::ofInt(-3), Value::ofString("minus three")}}),
      Value::nilMap(),
      Value::ofMap({}),
      Value::ofInt(0),
  });
  Encoder encoder;
  std::string out;
  ASSERT_FALSE(encoder.encode(record, value, out));
  // Decoding reads the whole stream but yields one value, the record: type definitions do not
  // count as values.
  auto decoded = decodeStream(bytesOf(out));
  ASSERT_TRUE(decoded.ok()) << decoded.err->text();
  ASSERT_EQ(decoded.value.size(), 1u);
  const Value& v = decoded.value[0];

  // field() gives a null pointer for a field that was not sent, so the lookups that follow the
  // pointer directly rely on the field being in the stream.
  EXPECT_EQ(v.field("Text")->text, "é→");
  EXPECT_EQ(v.field("Signed")->integer, -7);
  EXPECT_EQ(v.field("Unsigned")->unsignedInt, 1u << 20);
  EXPECT_EQ(v.field("Ratio")->real, 0.25);
  EXPECT_EQ(v.field("Pair")->imaginary, -2);
  EXPECT_EQ(v.field("Raw")->text, std::string("\0\xff", 2));
  EXPECT_EQ(v.field("Inner")->field("Count")->integer, 3);
  // A zero nested struct is still sent, with nothing inside.
  ASSERT_NE(v.field("Empty"), nullptr);
  EXPECT_TRUE(v.field("Empty")->items.empty());
  // An assertion, because the next line indexes the second item.
  ASSERT_EQ(v.field("List")->items.size(), 2u);
  EXPECT_EQ(v.field("List")->items[1].integer, -1);
  EXPECT_EQ(v.field("Fixed")->kind, Kind::Array);
  EXPECT_EQ(v.field("Fixed")->items[0].text, "x");
  // Map entries go out sorted by key.
  const Value* byNumber = v.field("ByNumber");
  // items holds keys and values in turn, so two entries take four items: -3, "minus three", 9,
  // "nine". The keys are therefore at 0 and 2, and -3 comes first although 9 was given first.
  ASSERT_EQ(byNumber->mapSize(), 2u);
  EXPECT_EQ(byNumber->items[0].integer, -3);
  EXPECT_EQ(byNumber->items[2].integer, 9);
  // A nil map and a zero scalar are left out; an empty map that is not nil is sent.
  EXPECT_EQ(v.field("Nil"), nullptr);
  EXPECT_EQ(v.field("Zero"), nullptr);
  ASSERT_NE(v.field("NotNil"), nullptr);
  EXPECT_EQ(v.field("NotNil")->mapSize(), 0u);
}

TEST(GobEncoder, RefusesAValueThatDoesNotFitItsType) {
  Encoder encoder;
  std::string out;
  // The first field is declared as a string but gets an integer, while the second one fits.
  auto err = encoder.encode(requestType(), Value::ofStruct({Value::ofInt(1), Value::ofUint(0)}), out);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "gob: cannot encode a int value as type string");
  // A refused value must leave the output untouched, or a partial message would spoil the stream.
  EXPECT_TRUE(out.empty());
  // A struct value with fewer items than its type has fields is refused too.
  EXPECT_TRUE(encoder.encode(requestType(), Value::ofStruct({}), out));
}

}  // namespace
}  // namespace korvane::gob
