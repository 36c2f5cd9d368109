#pragma once
// The eleven commands, each described once, in the file of its body.
#include "shell/command_descriptor.h"

namespace korvane::commands {

// Every command in the order the catalogue announces them.
CommandTable commandTable();

const CommandDescriptor& serviceInfoCommand();
const CommandDescriptor& createCommand();
const CommandDescriptor& advanceCommand();
const CommandDescriptor& rollbackCommand();
const CommandDescriptor& pauseCommand();
const CommandDescriptor& resumeCommand();
const CommandDescriptor& listCommand();
const CommandDescriptor& showCommand();
const CommandDescriptor& deleteCommand();
const CommandDescriptor& checkPhaseCommand();
const CommandDescriptor& checkStatusCommand();

}  // namespace korvane::commands
