#pragma once

namespace korvane::app {

// The program entry: start-up values, the one MultiCmd, and the host runner. Never returns.
[[noreturn]] void entry(int argc, char** argv);

}  // namespace korvane::app
