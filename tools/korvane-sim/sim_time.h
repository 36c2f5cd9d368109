#pragma once
// Service time: the clock that drives deployments. It may run faster than the wall clock (a demo of a
// 25-minute deployment in seconds), so every time the service reports is service time.
#include <chrono>
#include <mutex>
#include <string>

namespace korvane::sim {

using ServiceTime = std::chrono::system_clock::time_point;
using Nanos = std::chrono::nanoseconds;

// Source of the current service time. Implementations are safe to call from any thread.
class ServiceClock {
 public:
  virtual ~ServiceClock() = default;
  virtual ServiceTime now() = 0;
};

// Service time that starts at `start` and runs `speed` times as fast as the steady clock.
class ScaledClock final : public ServiceClock {
 public:
  ScaledClock(ServiceTime start, double speed);
  ServiceTime now() override;

 private:
  ServiceTime start_;
  std::chrono::steady_clock::time_point steadyStart_;
  double speed_;
};

// A clock that only moves when told to: for tests and for seeding history.
class ManualClock final : public ServiceClock {
 public:
  explicit ManualClock(ServiceTime start) : now_(start) {}
  ServiceTime now() override;
  void set(ServiceTime t);
  void advance(Nanos d);

 private:
  std::mutex mutex_;
  ServiceTime now_;
};

// RFC 3339 in UTC with milliseconds, e.g. "2026-12-15T11:19:52.123Z".
std::string formatRfc3339(ServiceTime t);

// Nanoseconds since the epoch, the form kept in the state file.
long long toEpochNanos(ServiceTime t);
ServiceTime fromEpochNanos(long long ns);

// Whole seconds as a duration.
inline Nanos seconds(long long s) {
  return std::chrono::seconds(s);
}

// A duration in the hour-minute-second form of status messages, e.g. "1m30s", "0s".
std::string formatDuration(Nanos d);

}  // namespace korvane::sim
