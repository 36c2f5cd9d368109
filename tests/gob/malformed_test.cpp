// The decoder reads bytes from a host it cannot trust: each malformed input gives a clear error.
#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "gob/decoder.h"
#include "gob/wire.h"

namespace korvane::gob {
namespace {

// Splits at whitespace, so "ff 82" becomes two bytes and fragments such as " 00" can be appended
// to a payload before it is converted.
std::string unhex(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// Each payload becomes one length-prefixed message.
std::string stream(const std::vector<std::string>& hexPayloads) {
  std::string out;
  for (const auto& payload : hexPayloads) appendMessage(out, unhex(payload));
  return out;
}

// Borrows the string's storage; the string has to live as long as the span is read.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// In these payloads ff 81 is -65 and ff 82 is 65. A negative id opens the definition of that type,
// while the positive id opens a value of it.
const char* kStructT = "ff 81 03 01 01 01 54 01 ff 82 00 01 01 01 01 41 01 0c 00 00 00";  // 65: T{A string}
const char* kSliceOfInt = "ff 81 02 01 02 ff 82 00 01 04 00 00";                          // 65: []int
const char* kMapOfString = "ff 81 04 01 02 ff 82 00 01 0c 01 0c 00 00";  // 65: map[string]string
const char* kArrayOf2 = "ff 81 01 01 02 ff 82 00 01 04 01 04 00 00";     // 65: [2]int
const char* kRecursive =
    "ff 81 03 01 01 01 4e 01 ff 82 00 01 01 01 04 4e 65 78 74 01 ff 82 00 00 00";  // 65: N{Next N}

TEST(GobMalformed, EachFaultGivesAClearError) {
  // Each 01 steps to the first field, Next, and so enters one more struct. Two hundred of them
  // below the outermost make 201 open structs, closed by 201 zeros. The bytes are therefore
  // complete, and only the depth limit can refuse them.
  std::string deep = "ff 82";
  for (int i = 0; i < 200; ++i) deep += " 01";
  for (int i = 0; i < 201; ++i) deep += " 00";
  // The error is a fragment of the full text, and its numbers follow from the bytes: count 7f is
  // the 127 in "element count 127 exceeds". The last three entries skip stream() because the
  // length prefix itself is at fault: 05 announces five bytes where two follow.
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"value of a type never defined", stream({"ff 82 00"}), "unknown type id 65"},
      {"definition of a reserved id", stream({"13 03 00"}), "reserved id 10"},
      {"definition of the smallest 64-bit id", stream({"f8 ff ff ff ff ff ff ff ff 03 00"}),
       "type id out of range"},
      {"second definition of an id", stream({kStructT, kStructT}), "duplicate type"},
      {"field number past the last field", stream({kStructT, "ff 82 02 01 61 00"}),
       "field number out of range in struct T"},
      {"element count larger than the message", stream({kSliceOfInt, "ff 82 00 7f 02"}),
       "element count 127 exceeds"},
      {"map entry count larger than the message", stream({kMapOfString, "ff 82 00 05 01 61"}),
       "map entry count 5 exceeds"},
      {"array of the wrong length", stream({kArrayOf2, "ff 82 00 03 02 04 06"}),
       "array of length 2 received 3"},
      {"string longer than the message", stream({"0c 00 09 61 62"}), "exceeds the 2 bytes left"},
      {"value nested without end", stream({kRecursive, deep}), "nested deeper than 100 levels"},
      {"single value with a non-zero delta", stream({"0c 01 00"}), "non-zero delta"},
      {"bytes left after a value", stream({"0c 00 00 00"}), "1 unexpected bytes after a value"},
      {"bytes left after a definition", stream({std::string(kSliceOfInt) + " 00"}),
       "extra data after the type definition"},
      {"definition of an unknown kind", stream({"ff 81 08 00"}), "unknown kind"},
      {"definition of no kind", stream({"ff 81 00"}), "names 0 kinds"},
      {"field count larger than the definition", stream({"ff 81 03 01 01 01 54 01 ff 82 00 01 7f 00 00"}),
       "field count exceeds"},
      {"message length past the end", unhex("05 0c 00"), "exceeds the 2 bytes left"},
      {"message length above the limit", unhex("fb 7f ff ff ff ff"), "exceeds the limit"},
      {"empty message", unhex("00"), "empty message"},
  };
  for (const auto& c : cases) {
    auto decoded = decodeStream(bytesOf(c.bytes));
    // ASSERT because err is dereferenced next; a case that decodes after all ends the test here.
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_NE(decoded.err->text().find(c.error), std::string::npos) << c.what << ": " << decoded.err->text();
    // rfind with position 0 can match only at the start, so this tests for the prefix without
    // searching the rest of the text.
    EXPECT_EQ(decoded.err->text().rfind("gob: ", 0), 0u) << c.what;
  }
}

TEST(GobMalformed, SizeCapsBoundMemory) {
  // Ten thousand one-byte elements pass the byte checks but not a node cap of one thousand.
  std::string payload = unhex("ff 82 00 fe 27 10") + std::string(10000, '\x02');
  // The definition has to come before the value, which is appended as a second message with a
  // length prefix of its own.
  std::string bytes = stream({kSliceOfInt});
  appendMessage(bytes, payload);
  // Only maxNodes is changed. The other limits keep their defaults, so the two runs differ in
  // nothing else.
  DecoderLimits limits;
  limits.maxNodes = 1000;
  // The count fe 27 10 is 0x2710, or 10000, and exactly that many bytes follow it. The check of
  // count against bytes left is met, which leaves the node cap as the reason for refusal.
  auto capped = decodeStream(bytesOf(bytes), limits);
  ASSERT_FALSE(capped.ok());
  EXPECT_NE(capped.err->text().find("more than 1000 values"), std::string::npos);
  // The control run: the same bytes decode under the default limits, so the refusal above came
  // from the lowered cap.
  auto open = decodeStream(bytesOf(bytes));
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open.value[0].items.size(), 10000u);
}

// Unknown fields and types are carried along, not refused: the reader picks what it knows.
TEST(GobMalformed, UnknownFieldsOfKnownKindsDecode) {
  // Struct 65 {A string; B []int (66); C map (67)} with every field sent.
  const std::string bytes = stream({
      "ff 81 03 01 01 01 54 01 ff 82 00 01 03 01 01 41 01 0c 00 01 01 42 01 ff 84 00 01 01 43 01 ff 86 00 00 "
      "00",
      "ff 83 02 01 02 ff 84 00 01 04 00 00",
      "ff 85 04 01 02 ff 86 00 01 0c 01 0c 00 00",
      "ff 82 01 01 61 01 02 02 04 01 01 01 6b 01 76 00",
  });
  // Struct 65 names types 66 and 67 before their definitions arrive. That is accepted as long as
  // they are known by the time the value comes.
  auto decoded = decodeStream(bytesOf(bytes));
  ASSERT_TRUE(decoded.ok()) << decoded.err->text();
  const Value& v = decoded.value[0];
  EXPECT_EQ(v.field("A")->text, "a");
  // B is sent as count 02 and then 02 and 04, the signed forms of 1 and 2, so its second element
  // is 2.
  EXPECT_EQ(v.field("B")->items[1].integer, 2);
  // A map's items alternate key and value, so index 1 is the value of the first entry.
  EXPECT_EQ(v.field("C")->items[1].text, "v");
}

}  // namespace
}  // namespace korvane::gob
