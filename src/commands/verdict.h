#pragma once
// The verdict lines of a command that talks to the service: "FAILED" before the error it returns,
// "OK" before its result. English, never looked up.
#include "errors/error.h"
#include "ui/ui.h"

namespace korvane::commands {

// Says "FAILED" in the failure colour.
void sayFailed(ui::UI& ui);

// Says "FAILED" and gives err back, for the body to return.
Error failed(ui::UI& ui, Error err);

// Says "OK" in the success colour.
void sayOk(ui::UI& ui);

}  // namespace korvane::commands
