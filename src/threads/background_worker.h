#pragma once
// Items handed from one thread to a thread of its own that works on them in order, so that a long
// answer is decoded and laid out while the rest of it is still arriving. The thread starts with the
// first item pushed; at most maxWaiting items wait, so memory stays bounded when the worker is the
// slower one (push then waits). A job of one item, given at finish, is worked on the calling
// thread and starts no thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace korvane::threads {

template <class Item>
class BackgroundWorker {
 public:
  using Work = std::function<void(Item& item)>;

  explicit BackgroundWorker(Work work, std::size_t maxWaiting = 8)
      : work_(std::move(work)), maxWaiting_(maxWaiting) {}
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;
  // Without finish (the transfer failed), what waits is dropped and the thread is joined.
  ~BackgroundWorker() { stop(true); }

  void push(Item item) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.wait(lock, [&] { return waiting_.size() < maxWaiting_; });
    waiting_.push_back(std::move(item));
    changed_.notify_all();
  }

  // Works on last after everything pushed before it and returns once all is done; what the work
  // did is then seen by the caller. An exception thrown by the work (which then takes no more
  // items) is thrown here.
  void finish(Item last) {
    if (thread_.joinable()) {
      push(std::move(last));
      stop(false);
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      return;
    }
    work_(last);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !waiting_.empty() || ended_; });
      if (waiting_.empty()) return;
      Item item = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all();
      if (dropped_ || failure_) continue;
      lock.unlock();
      std::exception_ptr failure;
      try {
        work_(item);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) failure_ = failure;
    }
  }

  void stop(bool drop) {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      dropped_ = drop;
    }
    changed_.notify_all();
    thread_.join();
  }

  Work work_;
  std::size_t maxWaiting_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;  // guarded by mutex_, as are the three below
  bool ended_ = false;        // no more items come
  bool dropped_ = false;      // what waits is not to be worked on
  std::exception_ptr failure_;
};

}  // namespace korvane::threads
