#pragma once
// Texts that several commands' option descriptions share.
#include <string_view>

namespace korvane::commands {

inline constexpr std::string_view kQuietUsage =
    "On success, return limited information, e.g. the new deployment's uuid";
inline constexpr std::string_view kWaitUsage =
    "Wait for up to TIME for phase to be reached.  Can be specified using 's', 'm', or 'h'.";
inline constexpr std::string_view kWaitHelp = "Waits for up to TIME to be achieved.";
inline constexpr std::string_view kForceShorthandUsage = "Force regardless of deployment state. (shorthand)";
// How a duration may be written.
inline constexpr std::string_view kTimeFashionHelp =
    "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and "
    "30 "
    "minutes, 100s for 100 seconds.";
}  // namespace korvane::commands
