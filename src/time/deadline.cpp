/*
 * Adds a wait to a steady-clock moment, testing against the limits before adding, so the sum
 * itself cannot overflow.
 */
#include "time/deadline.h"

namespace korvane::time {

SteadyTime deadlineAfter(SteadyTime start, Duration wait) {
  const Duration since = start.time_since_epoch();
  if (wait > Duration::zero() && since > Duration::max() - wait) return SteadyTime::max();
  if (wait < Duration::zero() && since < Duration::min() - wait) return SteadyTime::min();
  return start + wait;
}

}  // namespace korvane::time
