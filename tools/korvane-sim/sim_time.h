#pragma once
// Service time: the clock that drives deployments. It may run faster than the wall clock (a demo of a
// 25-minute deployment in seconds), so every time the service reports is service time.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace korvane::sim {

using ServiceTime = std::chrono::system_clock::time_point;
using Nanos = std::chrono::nanoseconds;

// Source of the current service time. Implementations are safe to call from any thread.
class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  virtual ServiceTime now() = 0;
  // Wall clock now minus service time now, in whole milliseconds. Reported times are shifted by it,
  // so a client comparing them with its own clock sees service-time progress.
  virtual Nanos wallShift() { return Nanos(0); }
  // True while the clock is held (service time stands still).
  virtual bool held() { return false; }
};

// Service time that starts at `start` and runs `speed` times as fast as the steady clock; it can be
// held, released and moved forward by hand. `wallStart` is the wall-clock time at `start`.
class ScaledClock final : public ServiceClock {
 public:
  ScaledClock(ServiceTime start, double speed, ServiceTime wallStart = std::chrono::system_clock::now());
  ServiceTime now() override;
  Nanos wallShift() override;
  bool held() override;
  // How many times as fast as the wall clock service time runs while not held.
  double speed() const { return speed_; }
  void hold();
  void release();
  // Moves service time forward by `d` (held or not).
  void advance(Nanos d);

 private:
  ServiceTime nowLocked(std::chrono::steady_clock::time_point steadyNow) const;
  void setHeld(bool held);

  std::mutex mutex_;
  ServiceTime base_;                                  // service time at steadyBase_
  std::chrono::steady_clock::time_point steadyBase_;  // last hold, release or start
  ServiceTime wallStart_;
  std::chrono::steady_clock::time_point steadyStart_;
  double speed_;
  bool held_ = false;
};

// Where service time resumes when a saved state is loaded: as if the service had kept running at
// `speed` since it was saved (`savedWall`), or where it stood when it was held; never before `wallNow`
// when the saved state holds no wall time.
ServiceTime resumedServiceTime(ServiceTime saved, std::optional<ServiceTime> savedWall, bool savedHeld,
                               ServiceTime wallNow, double speed);

// A clock that only moves when told to: for tests and for seeding history.
class ManualClock final : public ServiceClock {
 public:
  explicit ManualClock(ServiceTime start) : now_(start) {}
  ServiceTime now() override;
  Nanos wallShift() override;
  void set(ServiceTime t);
  void advance(Nanos d);
  void setWallShift(Nanos shift);

 private:
  std::mutex mutex_;
  ServiceTime now_;
  Nanos shift_{0};
};

// RFC 3339 in UTC with milliseconds, e.g. "2026-12-15T11:19:52.123Z".
std::string formatRfc3339(ServiceTime t);

// Nanoseconds since the epoch, the form kept in the state file.
long long toEpochNanos(ServiceTime t);
ServiceTime fromEpochNanos(long long ns);

// The note on a clock so fast that a phase can pass between two polls of the plug-in's check commands
// (every 10 seconds); empty when the speed is 1 or less.
std::string fastClockNote(double speed);

// Whole seconds as a duration.
inline Nanos seconds(long long s) {
  return std::chrono::seconds(s);
}

// A duration in the hour-minute-second form of status messages, e.g. "1m30s", "0s".
std::string formatDuration(Nanos d);

}  // namespace korvane::sim
