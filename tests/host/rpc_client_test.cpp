// The RPC client against a stand-in host that replays the bytes of real host replies, whole or
// damaged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "gob/encoder.h"
#include "gob/fixture_streams.h"
#include "host/rpc_cli_connection.h"
#include "host/scripted_host.h"
#include "host/wire_records.h"
#include "support/child_process.h"

namespace korvane::host {
namespace {

using testing::fixtureBytes;
using testing::ScriptedHost;

// A Username reply on a stream whose host has already defined its Response type (65).
std::string usernameReplyOnOpenStream(char seq) {
  // The escapes are cut off from the text because C counts as a hex digit and would be read into
  // \x12. The 23 bytes are type id 65 (ff 82), the step to the first field, length 18 with the
  // method name, and the step to the sequence number. seq must lie in 1 to 127: gob leaves out a
  // zero field, and a larger number takes more bytes.
  const std::string header = std::string(
                                 "\xff\x82\x01\x12"
                                 "CliRpcCmd.Username"
                                 "\x01",
                                 23) +
                             seq + '\0';
  // The length byte comes to 25: the 23 bytes, seq and the closing zero. The body is a message of
  // 8 bytes: type id 6 for string (0c), the zero that precedes a value that is no struct, length 5
  // and the letters.
  return static_cast<char>(header.size()) + header +
         std::string(
             "\x08\x0c\x00\x05"
             "alice",
             9);
}

// The empty second reply writes nothing, but the host keeps its sending side open until the second
// call has fully arrived.
TEST(RpcClient, FourQueriesOnOneConnectionSendGosBytes) {
  // Username then GetCurrentOrg, as Go's client and host exchanged them on one connection; the host
  // sends both replies at once and the client takes them one at a time.
  ScriptedHost host({{fixtureBytes("14-two-calls-one-connection.s2c.bin"), ""}});
  {
    RpcCliConnection cli(host.port());
    auto user = cli.Username();
    ASSERT_TRUE(user.ok()) << user.err->text();
    EXPECT_EQ(user.value, "alice");
    auto org = cli.GetCurrentOrg();
    ASSERT_TRUE(org.ok()) << org.err->text();
    EXPECT_EQ(org.value.OrganizationFields.Name, "dev-org");
    EXPECT_EQ(cli.typeName().find("FakeCliConnection"), std::string::npos);
  }
  // The client's block has to end first: received() joins the host's thread, which reads until the
  // client hangs up.
  EXPECT_EQ(host.received().at(0), fixtureBytes("14-two-calls-one-connection.c2s.bin"));
}

// Each client is a temporary that ends with its statement, so its connection is closed before
// received() waits for the host's thread.
TEST(RpcClient, RepliesOfRealHostsAreRead) {
  {
    ScriptedHost host({{fixtureBytes("01-api-endpoint.s2c.bin")}});
    auto api = RpcCliConnection(host.port()).ApiEndpoint();
    ASSERT_TRUE(api.ok());
    EXPECT_EQ(api.value, "https://api.sys.example.com");
    EXPECT_EQ(host.received().at(0), fixtureBytes("01-api-endpoint.c2s.bin"));
  }
  {
    ScriptedHost host({{fixtureBytes("02-access-token.s2c.bin")}});
    auto token = RpcCliConnection(host.port()).AccessToken();
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value.size(), 1447u);
    EXPECT_EQ(token.value.rfind("bearer eyJ", 0), 0u);
  }
  for (const auto& [fixture, expected] :
       {std::pair{"07-is-min-cli-version-true", true}, {"08-is-min-cli-version-false", false}}) {
    ScriptedHost host({{fixtureBytes(std::string(fixture) + ".s2c.bin")}});
    auto recent = RpcCliConnection(host.port()).IsMinCliVersion(expected ? "6.7.0" : "99.0.0");
    ASSERT_TRUE(recent.ok());
    EXPECT_EQ(recent.value, expected);
    EXPECT_EQ(host.received().at(0), fixtureBytes(std::string(fixture) + ".c2s.bin"));
  }
}

TEST(RpcClient, ErrorRepliesCarryTheHostsTextAndKeepTheConnection) {
  // The error reply, then a normal reply on the same connection: the placeholder body was consumed.
  const std::string s2c11 = fixtureBytes("11-unknown-method.s2c.bin");
  // The first call took sequence number 0, so this reply carries 1. It can do without the Response
  // definition only because s2c11 has already sent it on the same stream.
  const std::string second = usernameReplyOnOpenStream(1);
  ScriptedHost host({{s2c11, second}});
  RpcCliConnection cli(host.port());
  auto first = cli.ApiEndpoint();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.err->text(), "rpc: can't find method CliRpcCmd.NoSuchMethod");
  auto user = cli.Username();
  ASSERT_TRUE(user.ok()) << user.err->text();
  EXPECT_EQ(user.value, "alice");
}

TEST(RpcClient, MethodErrorTextComesThroughVerbatim) {
  ScriptedHost host({{fixtureBytes("13-method-error.s2c.bin")}});
  auto recent = RpcCliConnection(host.port()).IsMinCliVersion("6.7");
  ASSERT_FALSE(recent.ok());
  // The host's own text stands alone, without the "rpc: call to ... failed" wrapping of a broken
  // exchange.
  EXPECT_EQ(recent.err->text(), "No Major.Minor.Patch elements found");
  EXPECT_EQ(host.received().at(0), fixtureBytes("13-method-error.c2s.bin"));
}

// Damaged replies give an error naming the call, never a crash or a hang; the next call opens a
// fresh connection.
TEST(RpcClient, TruncatedAndMalformedRepliesFailCleanly) {
  const std::string token = fixtureBytes("02-access-token.s2c.bin");
  const std::string username = fixtureBytes("03-username.s2c.bin");
  // Swaps the 9-byte string body for an int message: 3 bytes long, type id 2 (04), a zero and the
  // value 1 (02). The header stays whole, so the stream can be read on afterwards.
  std::string wrongKind = username.substr(0, username.size() - 9) + std::string("\x03\x04\x00\x02", 4);
  // Keeps the 59 bytes of the Response definition and follows them with a header whose sequence
  // number is 5.
  std::string wrongSeq = username.substr(0, 59) + std::string(
                                                      "\x19\xff\x82\x01\x12"
                                                      "CliRpcCmd.Username"
                                                      "\x01\x05\x00",
                                                      26);
  // error need only be part of the full text. The cut at 86 falls right after the header: 59 bytes
  // of definition and a 27-byte header message. In the 4 MB case fd announces a three-byte length,
  // 40 00 00, which is 4194304.
  const struct {
    const char* what;
    std::string reply;
    const char* error;
    bool streamStaysInStep = false;  // a well-formed reply of the wrong kind: the connection is kept
  } cases[] = {
      {"nothing at all", "", "reading the reply header: unexpected EOF"},
      {"half a definition", token.substr(0, 30), "unexpected EOF in the middle of a message"},
      {"header only", token.substr(0, 86), "reading the reply: unexpected EOF"},
      {"token cut short", token.substr(0, token.size() - 1),
       "reading the reply: unexpected EOF in the middle of a message"},
      {"garbage", std::string("\x05\xff\xff\xff\xff\xff", 6), "reading the reply header: gob:"},
      {"length above the limit", std::string("\xf8\x7f\xff\xff\xff\xff\xff\xff\xff", 9), "exceeds the limit"},
      {"a 4 MB message, refused before it is read", std::string("\xfd\x40\x00\x00\x02", 5),
       "reading the reply header: gob: message of 4194304 bytes exceeds the limit of 1048576"},
      {"an int where a string belongs", wrongKind, "received remote type int", true},
      {"a reply to another call", wrongSeq, "reply for call 5 while waiting for call 0"},
  };
  for (const auto& c : cases) {
    // A kept connection gets its second reply there, numbered 1. Otherwise a second connection is
    // scripted, and the recorded reply, numbered 0 and with its own type definition, fits only a
    // client that starts its stream and its numbering over.
    ScriptedHost host(c.streamStaysInStep
                          ? std::vector<std::vector<std::string>>{{c.reply, usernameReplyOnOpenStream(1)}}
                          : std::vector<std::vector<std::string>>{{c.reply}, {username}});
    RpcCliConnection cli(host.port());
    auto result = cli.AccessToken();
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_NE(result.err->text().find(c.error), std::string::npos) << c.what << ": " << result.err->text();
    EXPECT_NE(result.err->text().find("CliRpcCmd.AccessToken"), std::string::npos) << c.what;
    auto user = cli.Username();
    ASSERT_TRUE(user.ok()) << c.what << ": " << user.err->text();
    EXPECT_EQ(user.value, "alice");
  }
}

TEST(RpcClient, AHostThatStopsAnsweringEndsTheCallAfterTheReplyLimit) {
  ScriptedHost host({{}}, /*hangAtEnd=*/true);
  RpcLimits limits;
  // Far below the host's own ten-second wait, so it is the client's limit that ends the call.
  limits.reply = std::chrono::milliseconds(200);
  RpcCliConnection cli(host.port(), limits);
  auto result = cli.AccessToken();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.err->text(),
            "rpc: call to CliRpcCmd.AccessToken failed: reading the reply header: no answer within 200ms");
}

TEST(RpcClient, NoHostListening) {
  const std::string port = testing::closedPort();
  auto result = RpcCliConnection(port).Username();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.err->text(), "dial tcp 127.0.0.1:" + port + ": connect: connection refused");
  auto bad = RpcCliConnection("http").Username();
  EXPECT_EQ(bad.err->text(), "dial tcp: address 127.0.0.1:http: invalid port");
}

}  // namespace
}  // namespace korvane::host
