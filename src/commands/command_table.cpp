/*
 * Builds the command table afresh on each call, taking every descriptor from the accessor its
 * command's file defines.
 */
#include "commands/command_table.h"

namespace korvane::commands {

shell::CommandTable commandTable() {
  return {serviceInfoCommand(), createCommand(),     advanceCommand(),    rollbackCommand(),
          pauseCommand(),       resumeCommand(),     listCommand(),       showCommand(),
          deleteCommand(),      checkPhaseCommand(), checkStatusCommand()};
}

}  // namespace korvane::commands
