#pragma once
#include "shell/multi_cmd.h"

namespace korvane::app {

// The eleven command words and their bodies.
DispatchTable buildDispatchTable();

}  // namespace korvane::app
