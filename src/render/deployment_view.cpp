/*
 * Prints one deployment as labelled lines in a fixed order, taking the wording of groups, phases
 * and statuses from the label functions. An empty description drops its line, while an empty
 * algorithm or message list is shown by a fixed text.
 */
#include "render/deployment_view.h"

#include <string_view>

#include "model/algorithm.h"
#include "render/labels.h"
#include "text/join.h"
#include "ui/color.h"
#include "ui/printable.h"

namespace korvane::render {

void DumpDeployment2(ui::UI& ui, const model::Deployment& deployment, time::Instant now) {
  // value may be a view of a temporary string, since that string lives until the call ends and is
  // copied into the line before then.
  const auto line = [&](std::string_view label, std::string_view value) {
    ui.Say(ui::HeaderColor(label) + " " + std::string(value));
  };

  line("label:", ui::Printable(deployment.Label));
  if (!deployment.Description.empty()) line("description:", ui::Printable(deployment.Description));
  line("space:", ui::Printable(deployment.Space));
  line("routes:", ui::Printable(text::joinTexts(deployment.Routes, ",")));
  line("phase:", PhaseTypeLabel(deployment.CurrentPhase));
  line("start group:",
       DeploymentGroupLabel(deployment.GroupA, deployment) + " " + SizeIndicator(deployment.GroupA));
  line("successor group:",
       DeploymentGroupLabel(deployment.GroupB, deployment) + " " + SizeIndicator(deployment.GroupB));
  line("algorithm:", deployment.Algorithm.empty() ? std::string(model::DefaultAlgorithm)
                                                  : ui::Printable(deployment.Algorithm));
  line("deployment id:", ui::Printable(deployment.Id));
  if (!deployment.AutoTransition) line("transition type:", "manual");
  // The same now measures all three phases, so their figures agree. A phase without an entry keeps
  // its line, which then says that there is no such phase.
  for (const model::Phase phase : {model::PhaseRampup, model::PhaseTest, model::PhaseRampdown}) {
    line(PhaseTypeLabel(phase) + " duration:", PhaseStatusIndicator(phase, deployment, now));
  }
  line("status:", ColoredDeploymentStatus(deployment));
  if (deployment.StatusMessages.empty()) {
    line("status messages:", "<none>");
  } else {
    ui.Say(ui::HeaderColor("status messages:"));
    for (const auto& message : deployment.StatusMessages) ui.Say(ui::Printable(message));
  }
}

}  // namespace korvane::render
