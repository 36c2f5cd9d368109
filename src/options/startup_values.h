#pragma once
// Values the options rest on that are fixed once per process: the verbose default and the English
// help texts of the service-endpoint and phase options.
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace korvane::options {

// Reads CF_TRACE once; the program entry calls it at start.
void initStartupValues();
// The verbose default computed at start.
bool getDebugFlagDefault();

// Help texts built with the English catalogue, whatever locale the run chooses later.
const std::string& serviceEndpointHelp();
const std::string& phaseHelp();

// The values the check commands allow, joined with ", ": "rampup, test, rampdown, final" and
// "in_progress, paused, completed, rolling_back, rolled_back, failed".
const std::string& phaseValuesAllowedText();
const std::string& statusValuesAllowedText();

// Switches the trace output from the verbose value: a value that differs from the default shows the
// deprecation message and decides; otherwise CF_TRACE decides.
void handleDebugTrace(ui::UI& ui, bool boolDebugFlag);

}  // namespace korvane::options
