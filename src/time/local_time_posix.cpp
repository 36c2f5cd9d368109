/*
 * Reads the clock once, so the local fields and the offset describe the same moment.
 */
#include "time/local_time.h"

namespace korvane::time {

LocalTime localNow() {
  const std::time_t now = std::time(nullptr);
  LocalTime local;
  localtime_r(&now, &local.fields);
  local.offsetSeconds = local.fields.tm_gmtoff;
  return local;
}

}  // namespace korvane::time
