#include "commands/service_info.h"

#include "i18n/i18n.h"
#include "model/records.h"
#include "options/parse_flagset.h"
#include "render/service_info.h"
#include "service/request.h"

namespace korvane::commands {

MaybeError info(MultiCmd& cmd) {
  options::FlagSet flagSet("service-info");
  options::FlagSetDescriptor descriptor{"service-info", 0, flagSet};
  // The service information needs no target space, so no space is read or required.
  auto parsed = options::parseFlagset(cmd, descriptor, /*tokenNeeded=*/false);
  if (parsed.err) {
    return Error(i18n::myT("{{.Err}}\n", {{"Err", *parsed.err}}));
  }

  model::UpdateServerInfo serverInfo;
  auto sent = service::doRequest(cmd, service::ActionGet, "/info/", service::decodeInto(serverInfo));
  if (sent.err) {
    cmd.ui->Say(cmd.FailureColor("FAILED"));
    return sent.err;
  }
  cmd.ui->Say(cmd.SuccessColor("OK"));
  cmd.ui->Say("");
  RenderServiceInfo(cmd, serverInfo);
  return std::nullopt;
}

}  // namespace korvane::commands
