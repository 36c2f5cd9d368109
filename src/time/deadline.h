#pragma once
// Deadlines on the steady clock that never overflow it.
#include <chrono>

#include "time/duration.h"

namespace korvane::time {

using SteadyTime = std::chrono::steady_clock::time_point;

// start + wait, held at the limits of the clock: a huge wait gives the clock's last moment, a hugely
// negative one its first, rather than wrapping round.
SteadyTime deadlineAfter(SteadyTime start, Duration wait);

}  // namespace korvane::time
