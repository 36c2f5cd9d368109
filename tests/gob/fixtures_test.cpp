// Every golden transcript decodes to exactly what Go's own decoder made of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "fixture_streams.h"
#include "gob/decoder.h"

namespace korvane::gob {
namespace {

using nlohmann::json;
using testing::fixtureBytes;

// The span borrows the string's storage, so the string must outlive it. The callers below keep the
// bytes in a named local for that reason.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// An absent field is the zero value of its JSON counterpart.
void expectZero(const json& expected, const std::string& path) {
  // Recurses so that an absent struct passes only if its leaves are zero. A JSON null matches none
  // of the branches and passes too, which is how an absent slice or map is accepted.
  if (expected.is_object()) {
    for (const auto& [key, member] : expected.items()) expectZero(member, path + "." + key);
  } else if (expected.is_string()) {
    EXPECT_EQ(expected.get<std::string>(), "") << path;
  } else if (expected.is_number()) {
    EXPECT_EQ(expected.get<double>(), 0) << path;
  } else if (expected.is_boolean()) {
    EXPECT_FALSE(expected.get<bool>()) << path;
  } else if (expected.is_array()) {
    EXPECT_TRUE(expected.empty()) << path;
  }
}

// Walks the decoded value and the expected JSON in step, extending path on the way so that a
// failure names the exact place. ASSERT_* returns from the current call only, so after a mismatch
// in one field its siblings are still compared.
void expectMatches(const Value* actual, const json& expected, const std::string& path) {
  // field() gives null for a field that was not in the stream. gob leaves out fields holding zero,
  // so absence has to mean zero here rather than a mismatch.
  if (!actual) return expectZero(expected, path);
  switch (actual->kind) {
    case Kind::Struct:
      ASSERT_TRUE(expected.is_object()) << path;
      // The check runs both ways. This loop catches a decoded field the JSON does not know; the
      // next one walks the JSON keys and catches a value that differs or was lost.
      for (const auto& name : actual->names)
        EXPECT_TRUE(expected.contains(name)) << path << " has no field " << name;
      for (const auto& [key, member] : expected.items())
        expectMatches(actual->field(key), member, path + "." + key);
      break;
    case Kind::Map:
      ASSERT_TRUE(expected.is_object()) << path;
      ASSERT_EQ(actual->mapSize(), expected.size()) << path;
      // Map items lie flat as key, value, key, value: two entries fill items 0 to 3, with the
      // values at 1 and 3. Equal sizes plus every key being found rule out an extra key in the
      // JSON.
      for (size_t i = 0; i < actual->items.size(); i += 2) {
        const std::string& key = actual->items[i].text;
        // ASSERT, not EXPECT: expected is const, and operator[] on a const json must not be given
        // a missing key.
        ASSERT_TRUE(expected.contains(key)) << path << " key " << key;
        expectMatches(&actual->items[i + 1], expected[key], path + "[" + key + "]");
      }
      break;
    case Kind::Slice:
      ASSERT_TRUE(expected.is_array()) << path;
      // The sizes must agree before the loop, since it indexes items by the length of the JSON
      // array.
      ASSERT_EQ(actual->items.size(), expected.size()) << path;
      for (size_t i = 0; i < expected.size(); ++i)
        expectMatches(&actual->items[i], expected[i], path + "[" + std::to_string(i) + "]");
      break;
    case Kind::String:
      EXPECT_EQ(actual->text, expected.get<std::string>()) << path;
      break;
    case Kind::Int:
      EXPECT_EQ(actual->integer, expected.get<int64_t>()) << path;
      break;
    case Kind::Uint:
      EXPECT_EQ(actual->unsignedInt, expected.get<uint64_t>()) << path;
      break;
    case Kind::Bool:
      EXPECT_EQ(actual->boolean, expected.get<bool>()) << path;
      break;
    // Kinds such as Array and Opaque land here and fail, so a value without a comparison of its
    // own cannot pass unnoticed.
    default:
      ADD_FAILURE() << path << ": unexpected kind " << kindName(actual->kind);
  }
}

// The parameter is a scenario name without its suffix; the test derives the sidecar and both
// stream files from it.
class FixtureDecode : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureDecode, BothDirectionsDecodeToGosValues) {
  const std::string name = GetParam();
  const json sidecar = json::parse(fixtureBytes(name + ".json"));
  // A reference into sidecar, which therefore has to stay alive for the whole test.
  const json& calls = sidecar["connection"]["calls"];

  const std::string c2s = fixtureBytes(name + ".c2s.bin");
  auto requests = decodeStream(bytesOf(c2s));
  ASSERT_TRUE(requests.ok()) << requests.err->text();
  // Each call takes two values in each direction, a header and a body. Call i is found at 2 * i
  // and 2 * i + 1, so call 1 uses values 2 and 3, and this size check keeps the indexing below in
  // bounds.
  ASSERT_EQ(requests.value.size(), 2 * calls.size());

  const std::string s2c = fixtureBytes(name + ".s2c.bin");
  auto replies = decodeStream(bytesOf(s2c));
  ASSERT_TRUE(replies.ok()) << replies.err->text();
  ASSERT_EQ(replies.value.size(), 2 * calls.size());

  for (size_t i = 0; i < calls.size(); ++i) {
    const json& call = calls[i];
    const std::string at = name + " call " + std::to_string(i);
    expectMatches(&requests.value[2 * i], call["request_header"], at + " request");
    expectMatches(&requests.value[2 * i + 1], call["arg"]["value"], at + " arg");
    expectMatches(&replies.value[2 * i], call["response_header"], at + " response");
    // A failed call still sends a body after its header, so the indexing stays in step for the
    // calls that follow.
    if (call["reply"].is_null()) {
      // The placeholder body of an error reply: an empty struct.
      EXPECT_EQ(replies.value[2 * i + 1].kind, Kind::Struct) << at;
      EXPECT_TRUE(replies.value[2 * i + 1].items.empty()) << at;
    } else {
      expectMatches(&replies.value[2 * i + 1], call["reply"]["value"], at + " reply");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTranscripts, FixtureDecode, ::testing::ValuesIn(testing::fixtureScenarios()),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so
                           // "01-api-endpoint" is listed as 01_api_endpoint.
                           std::string id = p.param;
                           for (char& c : id)
                             if (c == '-') c = '_';
                           return id;
                         });

// The parameterised tests are registered under the prefix AllTranscripts/, which lets these plain
// tests share the suite name.
TEST(FixtureDecode, AllFifteenTranscriptsArePresent) {
  EXPECT_EQ(testing::fixtureScenarios().size(), 15u);
}

// Definitions may arrive in any order before the value that needs them: the same definitions sent
// innermost first decode to the same value.
TEST(FixtureDecode, DefinitionsInReverseOrderDecodeTheSame) {
  const std::string c2s = fixtureBytes("10-set-plugin-metadata.c2s.bin");
  // Splitting without decoding keeps the messages apart, so each decoder can be fed in an order of
  // its own.
  auto messages = splitMessages(bytesOf(c2s));
  ASSERT_TRUE(messages.ok());
  // Messages: Request definition, header, six definitions, the metadata value.
  ASSERT_EQ(messages.value.size(), 9u);
  Decoder inOrder;
  Decoder reversed;
  // Both decoders get the Request definition and its header in the original order; only messages 2
  // to 7 are reordered.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(inOrder.decodeMessage(messages.value[i]).ok());
    ASSERT_TRUE(reversed.decodeMessage(messages.value[i]).ok());
  }
  for (size_t i = 2; i < 8; ++i) ASSERT_TRUE(inOrder.decodeMessage(messages.value[i]).ok());
  // The condition compares first and then decrements, so the body sees 7 down to 2 and the
  // unsigned index never wraps inside it.
  for (size_t i = 8; i-- > 2;) ASSERT_TRUE(reversed.decodeMessage(messages.value[i]).ok());
  auto a = inOrder.decodeMessage(messages.value[8]);
  auto b = reversed.decodeMessage(messages.value[8]);
  ASSERT_TRUE(a.ok() && b.ok());
  // A message can decode without an error and still carry no value, so this is checked before the
  // dereferences below.
  ASSERT_TRUE(a.value && b.value);
  const json sidecar = json::parse(fixtureBytes("10-set-plugin-metadata.json"));
  // Both results are held against the same sidecar. If the in-order one fails as well, the order
  // of the definitions is not the cause.
  expectMatches(&*b.value, sidecar["connection"]["calls"][0]["arg"]["value"], "reversed");
  expectMatches(&*a.value, sidecar["connection"]["calls"][0]["arg"]["value"], "in order");
}

}  // namespace
}  // namespace korvane::gob

namespace korvane::gob {
namespace {

// Kinds only the app and space queries use (interfaces with definitions inside them, pointers, a
// marshalled time, arrays, maps of interfaces), as Go's encoder wrote them.
TEST(FixtureDecode, InterfacesMarshalledValuesAndArraysFromGo) {
  // Opened directly because fixturePath leads only into tests/fixtures/host-rpc.
  std::ifstream in(KORVANE_SOURCE_DIR "/fuzz/gob/corpus/app-with-interfaces.bin", std::ios::binary);
  ASSERT_TRUE(in) << "fuzz/gob/corpus/app-with-interfaces.bin is missing";
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = decodeStream(bytesOf(bytes));
  ASSERT_TRUE(decoded.ok()) << decoded.err->text();
  ASSERT_EQ(decoded.value.size(), 1u);
  const Value& app = decoded.value[0];
  EXPECT_EQ(app.field("Name")->text, "web");

  const Value* env = app.field("Env");
  ASSERT_EQ(env->mapSize(), 4u);
  // Go does not fix the order in which a map is written, so entries are looked up by key. The
  // pointers lead into decoded, which outlives this map.
  std::map<std::string, const Value*> byKey;
  for (size_t i = 0; i < env->items.size(); i += 2) byKey[env->items[i].text] = &env->items[i + 1];
  // An interface value keeps the name of its concrete type in text and the value itself as its
  // single item, hence items.at(0) in the lines below.
  EXPECT_EQ(byKey["PORT"]->text, "string");
  EXPECT_EQ(byKey["PORT"]->items.at(0).text, "8080");
  EXPECT_EQ(byKey["N"]->items.at(0).integer, 3);
  EXPECT_EQ(byKey["F"]->items.at(0).real, 1.5);
  EXPECT_TRUE(byKey["B"]->items.at(0).boolean);

  EXPECT_EQ(app.field("Created")->kind, Kind::Opaque);
  // The marshalled time is not interpreted: its 15 bytes are kept as they came.
  EXPECT_EQ(app.field("Created")->text.size(), 15u);
  EXPECT_EQ(app.field("Stack")->field("Name")->text, "cflinuxfs4");
  const Value* ratios = app.field("Ratios");
  ASSERT_EQ(ratios->kind, Kind::Array);
  EXPECT_EQ(ratios->items.at(1).real, 17.0);

  // Two layers of interface: Any wraps a slice in items[0], and each element of that slice wraps
  // its own value in the same way.
  const Value* any = app.field("Any");
  EXPECT_EQ(any->text, "[]interface {}");
  const Value& list = any->items.at(0);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].items.at(0).text, "x");
  EXPECT_EQ(list.items[1].items.at(0).integer, -2);
  EXPECT_EQ(app.field("Instances")->items.at(0).items.at(1).items.at(0).text, "RUNNING");
}

}  // namespace
}  // namespace korvane::gob
