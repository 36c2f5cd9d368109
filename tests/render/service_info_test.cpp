// The service-info block: what the service says about itself is printed with its control
// characters made visible, so a hostile or broken service cannot drive the user's terminal.
#include <gtest/gtest.h>

#include "render/service_info.h"
#include "ui/color.h"
#include "ui/ui.h"

namespace korvane::render {
namespace {

TEST(ServiceInfoView, PrintsEachLineWithServiceControlsEscaped) {
  ui::setColorEnabledForTesting(false);
  std::string out;
  ui::UI ui([&out](std::string_view text) { out.append(text); });
  const std::string endpoint = "https://korvane.example.test";

  model::UpdateServerInfo info;
  info.Version = "2.4.1\x1b]0;owned\x07";
  info.UiEndpoint = "https://ui.example.test/\x1b[2J";
  info.CloudBackends = {"CF",
                        "K8S \xc2\x9b"
                        "31m",
                        "Pr\xc3\xa9prod\t1"};
  RenderServiceInfo(ui, endpoint, info);
  EXPECT_EQ(out,
            "service endpoint: https://korvane.example.test\n"
            "server version: 2.4.1\\x1b]0;owned\\x07\n"
            "UI endpoint: https://ui.example.test/\\x1b[2J\n"
            "backends:\n"
            "   CF\n"
            "   K8S \\u009b31m\n"
            "   Pr\xc3\xa9prod\t1\n");

  out.clear();
  info.UiEndpoint.clear();
  info.CloudBackends.clear();
  RenderServiceInfo(ui, endpoint, info);
  EXPECT_EQ(
      out,
      "service endpoint: https://korvane.example.test\nserver version: 2.4.1\\x1b]0;owned\\x07\nbackends:\n");
  ui::resetColorSwitchForTesting();
}

}  // namespace
}  // namespace korvane::render
