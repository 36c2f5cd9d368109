/*
 * Prints the coloured verdict lines; failed hands its error back so a body can report and return
 * together.
 */
#include "commands/verdict.h"

#include "ui/color.h"

namespace korvane::commands {

void sayFailed(ui::UI& ui) {
  ui.Say(ui::FailureColor("FAILED"));
}

Error failed(ui::UI& ui, Error err) {
  sayFailed(ui);
  return err;
}

void sayOk(ui::UI& ui) {
  ui.Say(ui::SuccessColor("OK"));
}

}  // namespace korvane::commands
