#include "host/start.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/rpc_cli_connection.h"
#include "host/rpc_client.h"
#include "output/exit.h"
#include "output/streams.h"

namespace korvane::host {

namespace {

// The host listens before it starts us, so the first try nearly always succeeds; a few more cover a
// host that is slow to get there.
void pingHost(const std::string& port) {
  constexpr int kTries = 5;
  Result<LoopbackSocket> dialed;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    dialed = dialLoopback(port, RpcLimits{}.connect);
    if (dialed.ok()) return;  // closed as it goes
    if (attempt + 1 < kTries) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  output::writeStdout(dialed.err->text() + "\n");
  output::exitProcess(1);
}

std::string versionText(const VersionType& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build);
}

}  // namespace

void Start(Plugin& plugin, int argc, char** argv) {
  if (argc < 2) {
    output::writeStdout("This cf CLI plugin is not intended to be run on its own\n\n");
    output::exitProcess(1);
  }
  const std::string port = argv[1];
  pingHost(port);
  RpcCliConnection connection(port);

  if (argc == 3 && std::string_view(argv[2]) == "SendMetadata") {
    // Nothing is printed on success: the user sees this run's output while installing.
    auto stored = connection.SetPluginMetadata(plugin.GetMetadata());
    if (!stored.ok()) {
      output::writeStdout(stored.err->text() + "\n");
      output::exitProcess(1);
    }
    output::exitProcess(stored.value ? 0 : 1);
  }

  const VersionType minimum = plugin.GetMetadata().MinCliVersion;
  if (minimum.Major != 0 || minimum.Minor != 0 || minimum.Build != 0) {
    auto recent = connection.IsMinCliVersion(versionText(minimum));
    if (!recent.ok()) {
      output::writeStdout(recent.err->text() + "\n");
      output::exitProcess(1);
    }
    if (!recent.value) {
      output::writeStdout("Minimum CLI version " + versionText(minimum) +
                          " is required to run this plugin command\n\n");
      output::exitProcess(0);
    }
  }

  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  plugin.Run(connection, args);
}

}  // namespace korvane::host
