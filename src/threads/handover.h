#pragma once
// A hand-over queue of capacity 0: send waits until a receiver has taken the value.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace korvane::threads {

template <class T>
class HandOver {
 public:
  // Blocks until a receiver has taken the value (senders queue up one at a time).
  void send(T value) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !slot_.has_value(); });
    slot_ = std::move(value);
    const auto ticket = ++offered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return taken_ >= ticket; });
  }

  T receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot_.has_value(); });
    return takeLocked();
  }

  // Takes a value offered before the deadline, or none once it has passed. A deadline in the past
  // still takes a value that a sender is offering at this very moment.
  std::optional<T> receiveUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return slot_.has_value(); })) return std::nullopt;
    return takeLocked();
  }

 private:
  T takeLocked() {
    T value = std::move(*slot_);
    slot_.reset();
    ++taken_;
    changed_.notify_all();
    return value;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> slot_;
  unsigned long offered_ = 0;
  unsigned long taken_ = 0;
};

}  // namespace korvane::threads
