// korvane-service-info: the service endpoint in use and what the service says about itself.
#include "commands/service_info.h"

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "commands/verdict.h"
#include "model/records.h"
#include "render/service_info.h"
#include "service/request.h"

namespace korvane::commands {

namespace {

constexpr shell::CommandDescriptor kServiceInfo{
    .word = "service-info",
    .body = &info,
    .help =
        "Reports version information about the CLI and Korvane service. It also reports the cloud back ends "
        "enabled by the Korvane service instance.",
    .usage = "  cf korvane-service-info",
    // The service information needs no target space, so no space is read or required.
    .needsSpace = false,
};

}  // namespace

const shell::CommandDescriptor& serviceInfoCommand() {
  return kServiceInfo;
}

MaybeError info(shell::MultiCmd& cmd) {
  return withCommandLine(cmd, serviceInfoCommand(), [&](const CommandLine& line) -> MaybeError {
    const service::Exchange& exchange = line.exchange;

    model::UpdateServerInfo serverInfo;
    auto sent = service::doRequest(exchange, service::ActionGet, "/info/", service::decodeInto(serverInfo));
    if (sent.err) {
      return failed(*cmd.ui, *sent.err);
    }
    sayOk(*cmd.ui);
    cmd.ui->Say("");
    render::RenderServiceInfo(*cmd.ui, exchange.serviceEndpoint, serverInfo);
    return std::nullopt;
  });
}

}  // namespace korvane::commands
