#pragma once
// The colours of the host CLI's terminal output, and the switch that turns them on or off.
#include <string>
#include <string_view>

namespace korvane::ui {

// Colour switch: fixed on first use from CF_COLOR ("false" off, "true" on, otherwise on only when
// standard output is a terminal, which the Windows console never counts as). Safe from any thread. Tests may
// force it, or forget the decision so that the next use decides again from the environment.
bool colorEnabled();
void setColorEnabledForTesting(bool enabled);
void resetColorSwitchForTesting();

// Each wraps the text in ESC "[1;" code "m" ... ESC "[0m" while colour is on, else returns it as is.

std::string HeaderColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string CrashedColor(std::string_view text);
std::string WarningColor(std::string_view text);

// EntityNameColor of Printable(text), appended to out.
void AppendEntityName(std::string& out, std::string_view text);

}  // namespace korvane::ui
