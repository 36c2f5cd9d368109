#pragma once
// The options each command declares before option processing adds the shared ones. Each long option
// is registered immediately followed by its shorthand.
#include "options/flag_set.h"

namespace korvane::commands {

void declareCreateOptions(options::FlagSet& flagSet);
void declareAdvanceOptions(options::FlagSet& flagSet);
void declareListOptions(options::FlagSet& flagSet);
void declareDeleteOptions(options::FlagSet& flagSet);
void declareCheckPhaseOptions(options::FlagSet& flagSet);
void declareCheckStatusOptions(options::FlagSet& flagSet);

}  // namespace korvane::commands
