/*
 * Pairs command words with the functions that carry them out, in a table built anew on each call.
 */
#include "app/dispatch_table.h"

#include "commands/commands.h"

namespace korvane::app {

DispatchTable buildDispatchTable() {
  // Words and function names can differ: create maps to begin, advance to step, and delete to
  // delete_, since delete is a C++ keyword.
  return {
      {"service-info", &commands::info},
      {"create", &commands::begin},
      {"advance", &commands::step},
      {"rollback", &commands::rollback},
      {"list", &commands::list},
      {"show", &commands::show},
      {"pause", &commands::pause},
      {"resume", &commands::resume},
      {"check-phase", &commands::check_phase},
      {"check-status", &commands::check_status},
      {"delete", &commands::delete_},
  };
}

}  // namespace korvane::app
