/*
 * Checks the records of the plug-in protocol against recorded gob streams, in both directions. For
 * sending, a record is rebuilt from a JSON sidecar, encoded after its request header and compared
 * with the recorded bytes, then decoded again. For receiving, recorded replies are decoded into
 * generic values and converted to records. In these streams value 0 is the header and value 1 the
 * argument or reply body. Values of the wrong kind must give an error with a fixed text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "gob/decoder.h"
#include "gob/encoder.h"
#include "gob/fixture_streams.h"
#include "host/wire_records.h"

namespace korvane::host {
namespace {

using nlohmann::json;
using testing::fixtureBytes;

// The span only borrows s. A temporary string passed in lasts until the end of the full
// expression, long enough for decodeStream to run.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

VersionType versionFrom(const json& j) {
  return {j["Major"], j["Minor"], j["Build"]};
}

PluginMetadata metadataFrom(const json& j) {
  PluginMetadata m;
  m.Name = j["Name"];
  m.Version = versionFrom(j["Version"]);
  m.LibraryVersion = versionFrom(j["LibraryVersion"]);
  m.MinCliVersion = versionFrom(j["MinCliVersion"]);
  for (const auto& c : j["Commands"]) {
    Command command{c["Name"], c["Alias"], c["HelpText"], {c["UsageDetails"]["Usage"], {}}};
    // A nil map in Go is written to JSON as null, and get() would throw on that, so the options
    // stay empty.
    if (!c["UsageDetails"]["Options"].is_null()) {
      command.UsageDetails.Options = c["UsageDetails"]["Options"].get<std::map<std::string, std::string>>();
    }
    m.Commands.push_back(command);
  }
  return m;
}

// Our SetPluginMetadata request is byte for byte what Go's client sent for the same record.
class MetadataRequest : public ::testing::TestWithParam<std::string> {};

TEST_P(MetadataRequest, MatchesTheReferenceBytes) {
  const json sidecar = json::parse(fixtureBytes(GetParam() + ".json"));
  const PluginMetadata metadata = metadataFrom(sidecar["connection"]["calls"][0]["arg"]["value"]);
  gob::Encoder encoder;
  std::string out;
  // One encoder writes both messages into out, because type ids and definitions belong to the
  // whole stream. The sequence number is 0, as for the first call on a connection.
  ASSERT_FALSE(
      encoder.encode(wire::requestType(), wire::requestValue("CliRpcCmd.SetPluginMetadata", 0), out));
  ASSERT_FALSE(encoder.encode(wire::pluginMetadataType(), wire::metadataValue(metadata), out));
  EXPECT_EQ(out, fixtureBytes(GetParam() + ".c2s.bin"));

  // And the host's side reads the same record back.
  auto values = gob::decodeStream(bytesOf(out));
  ASSERT_TRUE(values.ok());
  auto decoded = wire::toPluginMetadata(values.value.at(1));
  ASSERT_TRUE(decoded.ok()) << decoded.err->text();
  EXPECT_EQ(decoded.value.Name, metadata.Name);
  EXPECT_EQ(decoded.value.MinCliVersion.Major, metadata.MinCliVersion.Major);
  ASSERT_EQ(decoded.value.Commands.size(), metadata.Commands.size());
  for (size_t i = 0; i < metadata.Commands.size(); ++i) {
    EXPECT_EQ(decoded.value.Commands[i].HelpText, metadata.Commands[i].HelpText);
    EXPECT_EQ(decoded.value.Commands[i].UsageDetails.Options, metadata.Commands[i].UsageDetails.Options);
  }
}

INSTANTIATE_TEST_SUITE_P(Transcripts, MetadataRequest,
                         ::testing::Values("09-set-plugin-metadata-small", "10-set-plugin-metadata"),
                         [](const auto& p) {
                           // The fixture names contain hyphens, which GoogleTest does not allow in
                           // a test name, so "09" becomes Small and the other Full.
                           return std::string(p.param).substr(0, 2) == "09" ? "Small" : "Full";
                         });

TEST(WireRecords, OrganizationReadsEveryQuotaField) {
  auto values = gob::decodeStream(bytesOf(fixtureBytes("05-get-current-org-full-quota.s2c.bin")));
  ASSERT_TRUE(values.ok());
  auto org = wire::toOrganization(values.value.at(1));
  ASSERT_TRUE(org.ok()) << org.err->text();
  const OrgFields& f = org.value.OrganizationFields;
  EXPECT_EQ(f.Name, "dev-org");
  EXPECT_EQ(f.Guid, "5a1b6f3e-2c4d-4e8f-9a0b-1c2d3e4f5a6b");
  EXPECT_EQ(f.QuotaDefinition.Name, "default");
  EXPECT_EQ(f.QuotaDefinition.MemoryLimit, 102400);
  // Gob sends -1 as the unsigned number 1, with the low bit marking a negative value, so this also
  // checks the sign.
  EXPECT_EQ(f.QuotaDefinition.InstanceMemoryLimit, -1);
  EXPECT_EQ(f.QuotaDefinition.RoutesLimit, 1000);
  EXPECT_EQ(f.QuotaDefinition.ServicesLimit, 100);
  EXPECT_TRUE(f.QuotaDefinition.NonBasicServicesAllowed);
}

TEST(WireRecords, ReceivedKindsAreChecked) {
  auto values = gob::decodeStream(bytesOf(fixtureBytes("03-username.s2c.bin")));
  ASSERT_TRUE(values.ok());
  auto header = wire::toResponseHeader(values.value[0]);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header.value.ServiceMethod, "CliRpcCmd.Username");

  // A string where a record is expected, a record where a string is expected, a field of the
  // wrong kind inside a record.
  auto notOrg = wire::toOrganization(values.value[1]);
  ASSERT_FALSE(notOrg.ok());
  EXPECT_EQ(notOrg.err->text(), "gob: Organization received as string");
  auto notString = wire::toString(values.value[0]);
  ASSERT_FALSE(notString.ok());
  EXPECT_EQ(notString.err->text(), "gob: decoding into local type *string, received remote type struct");
  // Builds by hand a record whose OrganizationFields holds the int 5 as its Name. ofStruct takes
  // only the values, so the names are set separately, in the same order as the items, for the
  // conversion to find the fields.
  gob::Value org = gob::Value::ofStruct({gob::Value::ofStruct({gob::Value::ofInt(5)})});
  org.names = {"OrganizationFields"};
  org.items[0].names = {"Name"};
  auto wrongField = wire::toOrganization(org);
  ASSERT_FALSE(wrongField.ok());
  // The error gives the path through the nested records, not just the last field.
  EXPECT_EQ(wrongField.err->text(), "gob: wrong type (int) for received field OrganizationFields.Name");
}

}  // namespace
}  // namespace korvane::host
