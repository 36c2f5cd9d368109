/*
 * Prints the service's endpoint, version, optional UI address and back-ends under translated
 * labels; texts from the service's answer go through Printable first.
 */
#include "render/service_info.h"

#include <string>

#include "i18n/i18n.h"
#include "ui/color.h"
#include "ui/printable.h"

namespace korvane::render {

void RenderServiceInfo(ui::UI& ui, std::string_view serviceEndpoint, const model::UpdateServerInfo& info) {
  ui.Say(ui::HeaderColor(i18n::T("service endpoint:")) + " " + std::string(serviceEndpoint));
  ui.Say(ui::HeaderColor(i18n::T("server version:")) + " " + ui::Printable(info.Version));
  if (!info.UiEndpoint.empty()) {
    ui.Say(ui::HeaderColor(i18n::T("UI endpoint:")) + " " + ui::Printable(info.UiEndpoint));
  }
  // This heading is printed even when CloudBackends is empty and then stands alone.
  ui.Say(ui::HeaderColor(i18n::T("backends:")));
  for (const auto& backend : info.CloudBackends) {
    ui.Say("   " + ui::Printable(backend));
  }
}

}  // namespace korvane::render
