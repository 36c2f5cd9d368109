#pragma once
// The eleven commands, each described once, in the file of its body.
#include "shell/command_descriptor.h"

namespace korvane::commands {

// Every command in the order the catalogue announces them.
shell::CommandTable commandTable();

const shell::CommandDescriptor& serviceInfoCommand();
const shell::CommandDescriptor& createCommand();
const shell::CommandDescriptor& advanceCommand();
const shell::CommandDescriptor& rollbackCommand();
const shell::CommandDescriptor& pauseCommand();
const shell::CommandDescriptor& resumeCommand();
const shell::CommandDescriptor& listCommand();
const shell::CommandDescriptor& showCommand();
const shell::CommandDescriptor& deleteCommand();
const shell::CommandDescriptor& checkPhaseCommand();
const shell::CommandDescriptor& checkStatusCommand();

}  // namespace korvane::commands
