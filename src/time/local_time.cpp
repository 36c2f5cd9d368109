/*
 * Formats one localNow() reading as date and time, then appends its zone offset.
 */
#include "time/local_time.h"

#include <cstdio>
#include <ctime>

namespace korvane::time {

std::string rfc3339LocalNow() {
  const LocalTime local = localNow();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local.fields);
  std::string text = stamp;
  long offset = local.offsetSeconds;
  if (offset == 0) return text + "Z";
  char zone[40];
  const char sign = offset < 0 ? '-' : '+';
  // The sign is already kept, so both divisions work on a positive number: -12600 gives -03:30.
  if (offset < 0) offset = -offset;
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
  return text + zone;
}

}  // namespace korvane::time
