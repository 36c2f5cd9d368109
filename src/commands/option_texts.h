/*
 * Holds the shared wording as compile-time string views, which lets constexpr option descriptors
 * refer to it directly; inline makes every file that includes it use the same objects.
 */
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

}  // namespace korvane::commands
