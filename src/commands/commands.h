#pragma once
// The command bodies run by the dispatcher, one per command word. Each returns its error (the text
// the user sees) or none.
#include "errors/error.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

MaybeError info(shell::MultiCmd& cmd);          // service-info
MaybeError begin(shell::MultiCmd& cmd);         // create
MaybeError step(shell::MultiCmd& cmd);          // advance
MaybeError rollback(shell::MultiCmd& cmd);      // rollback
MaybeError list(shell::MultiCmd& cmd);          // list
MaybeError show(shell::MultiCmd& cmd);          // show
MaybeError pause(shell::MultiCmd& cmd);         // pause
MaybeError resume(shell::MultiCmd& cmd);        // resume
MaybeError check_phase(shell::MultiCmd& cmd);   // check-phase
MaybeError check_status(shell::MultiCmd& cmd);  // check-status
MaybeError delete_(shell::MultiCmd& cmd);       // delete ("delete" is a C++ keyword)

}  // namespace korvane::commands
