#include "commands/service_info.h"

#include "commands/command_line.h"
#include "i18n/i18n.h"
#include "model/records.h"
#include "render/service_info.h"
#include "service/request.h"

namespace korvane::commands {

MaybeError info(MultiCmd& cmd) {
  options::FlagSet flagSet("service-info");
  // The service information needs no target space, so no space is read or required.
  auto parsed = processOptions(cmd, flagSet, 0, /*needsSpace=*/false);
  if (parsed.err) {
    return parsed.err;
  }
  const service::Exchange& exchange = parsed.value.exchange;

  model::UpdateServerInfo serverInfo;
  auto sent = service::doRequest(exchange, service::ActionGet, "/info/", service::decodeInto(serverInfo));
  if (sent.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return sent.err;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  render::RenderServiceInfo(*cmd.ui, exchange.serviceEndpoint, serverInfo);
  return std::nullopt;
}

}  // namespace korvane::commands
