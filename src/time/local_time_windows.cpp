#include <windows.h>

#include "time/local_time.h"

namespace korvane::time {
namespace {

long long ticks(const SYSTEMTIME& t) {
  FILETIME f{};
  SystemTimeToFileTime(&t, &f);
  return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

}  // namespace

LocalTime localNow() {
  // The zone that Windows is set to (with its daylight saving rules), not the C runtime's TZ.
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  LocalTime out;
  out.fields.tm_year = local.wYear - 1900;
  out.fields.tm_mon = local.wMonth - 1;
  out.fields.tm_mday = local.wDay;
  out.fields.tm_hour = local.wHour;
  out.fields.tm_min = local.wMinute;
  out.fields.tm_sec = local.wSecond;
  out.fields.tm_wday = local.wDayOfWeek;
  // Whole seconds: the two readings share their milliseconds.
  out.offsetSeconds = static_cast<long>((ticks(local) - ticks(utc)) / 10'000'000);
  return out;
}

}  // namespace korvane::time
