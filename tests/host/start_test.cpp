// Start's answers to the host's metadata request, checked in a child process since Start ends it.
#include <gtest/gtest.h>

#include "gob/fixture_streams.h"
#include "host/scripted_host.h"
#include "host/start.h"
#include "support/child_process.h"

namespace korvane::host {
namespace {

class TinyPlugin final : public Plugin {
 public:
  PluginMetadata GetMetadata() override {
    PluginMetadata m;
    m.Name = "tiny";
    m.Commands = {{"tiny-one", "", "Does one thing", {"cf tiny-one", {}}}};
    return m;
  }
  void Run(CliConnection&, const std::vector<std::string>&) override {}
};

testing::ChildResult sendMetadata(const std::string& reply) {
  // The first connection is the reachability check, which carries nothing.
  testing::ScriptedHost host({{}, {reply}});
  return testing::runInChild([&] {
    TinyPlugin plugin;
    std::string program = "tiny", port = host.port(), request = "SendMetadata";
    char* argv[] = {program.data(), port.data(), request.data(), nullptr};
    Start(plugin, 3, argv);
    return 99;  // not reached: Start ends the process
  });
}

TEST(Start, MetadataRequestStatusFollowsTheHostsAnswer) {
  // A host that answers false (the bytes of a false reply) and one that answers with an error.
  auto refused = sendMetadata(testing::fixtureBytes("08-is-min-cli-version-false.s2c.bin"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  auto failed = sendMetadata(testing::fixtureBytes("13-method-error.s2c.bin"));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "No Major.Minor.Patch elements found\n");
  auto stored = sendMetadata(testing::fixtureBytes("09-set-plugin-metadata-small.s2c.bin"));
  EXPECT_EQ(stored.status, 0);
  EXPECT_EQ(stored.out, "");
}

}  // namespace
}  // namespace korvane::host
