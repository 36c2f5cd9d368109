#include "render/service_info.h"

#include "i18n/i18n.h"

namespace korvane {

void RenderServiceInfo(const MultiCmd& cmd, const model::UpdateServerInfo& info) {
  ui::UI& ui = *cmd.ui;
  ui.Say(cmd.HeaderColor(i18n::T("service endpoint:")) + " " + cmd.serviceEndpoint);
  ui.Say(cmd.HeaderColor(i18n::T("server version:")) + " " + ui::Printable(info.Version));
  if (!info.UiEndpoint.empty()) {
    ui.Say(cmd.HeaderColor(i18n::T("UI endpoint:")) + " " + ui::Printable(info.UiEndpoint));
  }
  ui.Say(cmd.HeaderColor(i18n::T("backends:")));
  for (const auto& backend : info.CloudBackends) {
    ui.Say("   " + ui::Printable(backend));
  }
}

}  // namespace korvane
