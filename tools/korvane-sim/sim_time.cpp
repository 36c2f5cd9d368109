/*
 * Derives service time from the steady clock and turns times and durations into the forms used in
 * files, answers and messages. ScaledClock works from an anchor pair: base_ is the service time at
 * steadyBase_, and a reading adds the scaled steady time since then. Holding and releasing
 * re-anchor both, so time already passed keeps its value when the clock stops or runs on.
 * wallStart_ and steadyStart_ stay fixed, so the wall time computed from them ignores later
 * adjustments of the system clock.
 */
#include "sim_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace korvane::sim {

ScaledClock::ScaledClock(ServiceTime start, double speed, ServiceTime wallStart)
    : base_(start),
      steadyBase_(std::chrono::steady_clock::now()),
      wallStart_(wallStart),
      steadyStart_(steadyBase_),
      speed_(speed) {}

// The caller holds mutex_ and passes the steady reading in. At speed 60, 2.5 s after steadyBase_
// gives base_ plus 150 s.
ServiceTime ScaledClock::nowLocked(std::chrono::steady_clock::time_point steadyNow) const {
  if (held_) return base_;
  const auto scaled = std::chrono::duration<double, std::nano>(steadyNow - steadyBase_) * speed_;
  return base_ + std::chrono::duration_cast<Nanos>(scaled);
}

ServiceTime ScaledClock::now() {
  std::lock_guard lock(mutex_);
  return nowLocked(std::chrono::steady_clock::now());
}

Nanos ScaledClock::wallShift() {
  std::lock_guard lock(mutex_);
  const auto steadyNow = std::chrono::steady_clock::now();
  // One steady reading serves both times, so at speed 1 the shift does not jitter from call to
  // call.
  const ServiceTime wall = wallStart_ + std::chrono::duration_cast<Nanos>(steadyNow - steadyStart_);
  return std::chrono::floor<std::chrono::milliseconds>(wall - nowLocked(steadyNow));
}

bool ScaledClock::held() {
  std::lock_guard lock(mutex_);
  return held_;
}

void ScaledClock::setHeld(bool held) {
  std::lock_guard lock(mutex_);
  const auto steadyNow = std::chrono::steady_clock::now();
  // Must run before steadyBase_ and held_ change, since nowLocked reads both. Holding twice
  // therefore leaves base_ alone.
  base_ = nowLocked(steadyNow);  // service time from here on counts from this instant
  steadyBase_ = steadyNow;
  held_ = held;
}

void ScaledClock::hold() {
  setHeld(true);
}

void ScaledClock::release() {
  setHeld(false);
}

void ScaledClock::advance(Nanos d) {
  std::lock_guard lock(mutex_);
  // nowLocked starts from base_ whether held or not, so steadyBase_ can stay.
  base_ += std::chrono::duration_cast<ServiceTime::duration>(d);
}

ServiceTime resumedServiceTime(ServiceTime saved, std::optional<ServiceTime> savedWall, bool savedHeld,
                               ServiceTime wallNow, double speed) {
  if (savedHeld) return saved;
  if (!savedWall) return std::max(saved, wallNow);
  // A wall clock set back since the save counts as no time away, so service time never resumes
  // before `saved`. Ten minutes away at speed 60 adds ten hours.
  const auto down = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(wallNow - *savedWall));
  const auto scaled = std::chrono::duration<double, std::nano>(down) * speed;
  return saved + std::chrono::duration_cast<ServiceTime::duration>(scaled);
}

ServiceTime ManualClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

Nanos ManualClock::wallShift() {
  std::lock_guard lock(mutex_);
  return shift_;
}

void ManualClock::setWallShift(Nanos shift) {
  std::lock_guard lock(mutex_);
  shift_ = shift;
}

void ManualClock::set(ServiceTime t) {
  std::lock_guard lock(mutex_);
  now_ = t;
}

void ManualClock::advance(Nanos d) {
  std::lock_guard lock(mutex_);
  now_ += d;
}

std::string formatRfc3339(ServiceTime t) {
  // Floor keeps the milliseconds within 0 to 999 before the epoch too: -1 ms becomes second -1 and
  // .999.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch());
  const auto secs = std::chrono::floor<std::chrono::seconds>(ms);
  const std::time_t tt = secs.count();
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((ms - secs).count()));
  return buf;
}

long long toEpochNanos(ServiceTime t) {
  return std::chrono::duration_cast<Nanos>(t.time_since_epoch()).count();
}

ServiceTime fromEpochNanos(long long ns) {
  return ServiceTime(std::chrono::duration_cast<ServiceTime::duration>(Nanos(ns)));
}

std::string formatDuration(Nanos d) {
  // The cast drops fractions towards zero: 90.9 s gives "1m30s", -0.5 s gives "0s".
  long long total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  const char* sign = total < 0 ? "-" : "";
  if (total < 0) total = -total;
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char buf[96];
  if (h > 0)
    std::snprintf(buf, sizeof buf, "%s%lldh%lldm%llds", sign, h, m, s);
  else if (m > 0)
    std::snprintf(buf, sizeof buf, "%s%lldm%llds", sign, m, s);
  else
    std::snprintf(buf, sizeof buf, "%s%llds", sign, s);
  return buf;
}

std::string fastClockNote(double speed) {
  if (speed <= 1) return "";
  // At speed 60 this is 1200 s, shown as "20m0s".
  const auto shortest = std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(20 * speed));
  char factor[32];
  std::snprintf(factor, sizeof factor, "%g", speed);
  return std::string("at speed ") + factor + ", a phase shorter than " + formatDuration(shortest) +
         " of service time passes in less than two polls (20 s) of cf korvane-check-phase, which can miss it";
}

}  // namespace korvane::sim
