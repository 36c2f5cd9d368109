#pragma once
// The detailed view of one deployment, as show prints it after "OK" and create and rollback print it
// for the deployment they acted on.
#include "model/records.h"
#include "time/instant.h"
#include "ui/ui.h"

namespace korvane::render {

// Says, one line each, labels in HeaderColor followed by a blank and the value:
//   label:            Label
//   description:      Description (only when not empty)
//   space:            Space
//   routes:           Routes joined with ","
//   phase:            PhaseTypeLabel of CurrentPhase
//   start group:      DeploymentGroupLabel and SizeIndicator of GroupA
//   successor group:  the same for GroupB
//   algorithm:        Algorithm, "rb" when empty
//   deployment id:    Id
//   transition type:  "manual" (only when AutoTransition is false)
//   rampup duration:, test duration:, rampdown duration:  PhaseStatusIndicator of phases 1, 2, 3
//   status:           ColoredDeploymentStatus
//   status messages:  "<none>", or the label alone followed by one line per message as received
// Service texts are made printable (ui::Printable); long values are neither cut nor wrapped.
void DumpDeployment2(ui::UI& ui, const model::Deployment& deployment,
                     time::Instant now = time::Instant::now());

}  // namespace korvane::render
