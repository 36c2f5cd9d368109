// A small plug-in that reports what the host told it: run through the host emulator, it shows that
// requests, replies and the process protocol work end to end, independently of the real commands.
#include <string>
#include <vector>

#include "host/plugin.h"
#include "host/start.h"
#include "output/exit.h"
#include "output/streams.h"

namespace {

using namespace korvane;

class ProbePlugin final : public host::Plugin {
 public:
  host::PluginMetadata GetMetadata() override {
    host::PluginMetadata m;
    m.Name = "probe";
    m.Version = {1, 2, 3};
    m.MinCliVersion = {6, 7, 0};
    m.Commands = {
        {"probe-one",
         "p1",
         "Reports the login state\nsecond line: café → ok",
         {"cf probe-one [-f] [--long-name X]", {{"f", "Force"}, {"long-name", "Multi\n   line → text"}}}},
        {"probe-two", "", "Does nothing", {"", {}}},
    };
    return m;
  }

  void Run(host::CliConnection& cli, const std::vector<std::string>& args) override {
    std::string out = "args=";
    for (size_t i = 0; i < args.size(); ++i) out += (i ? "|" : "") + args[i];
    out += "\ntype=" + cli.typeName() + "\n";
    auto line = [&](const char* name, const Result<std::string>& r) {
      out += std::string(name) + (r.ok() ? "=" + r.value : "-error=" + r.err->text()) + "\n";
    };
    line("api", cli.ApiEndpoint());
    line("token", cli.AccessToken());
    line("user", cli.Username());
    auto org = cli.GetCurrentOrg();
    out += org.ok()
               ? "org=" + org.value.OrganizationFields.Name + " " + org.value.OrganizationFields.Guid + "\n"
               : "org-error=" + org.err->text() + "\n";
    output::writeStdout(out);
    if (!args.empty() && args[0] == "exit-3") output::exitProcess(3);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ProbePlugin plugin;
  host::Start(plugin, argc, argv);
  output::exitProcess(0);
}
