#pragma once
// The command bodies run by the dispatcher, one per command word. Each returns its error (the text
// the user sees) or none.
#include "errors/error.h"
#include "shell/multi_cmd.h"

namespace korvane::commands {

MaybeError info(MultiCmd& cmd);          // service-info
MaybeError begin(MultiCmd& cmd);         // create
MaybeError step(MultiCmd& cmd);          // advance
MaybeError rollback(MultiCmd& cmd);      // rollback
MaybeError list(MultiCmd& cmd);          // list
MaybeError show(MultiCmd& cmd);          // show
MaybeError pause(MultiCmd& cmd);         // pause
MaybeError resume(MultiCmd& cmd);        // resume
MaybeError check_phase(MultiCmd& cmd);   // check-phase
MaybeError check_status(MultiCmd& cmd);  // check-status
MaybeError delete_(MultiCmd& cmd);       // delete ("delete" is a C++ keyword)

}  // namespace korvane::commands
