#pragma once
// The threads that serve connections. The HTTP library's own pool has a fixed number of threads, so
// requests held by a delay fault (or idle connections kept open) could hold up every other request,
// the controls and the page among them. This pool starts another thread whenever none is free.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace korvane::sim {

class WorkerPool final : public httplib::TaskQueue {
 public:
  // At most `maxThreads` threads; beyond that, connections wait for a free one.
  explicit WorkerPool(std::size_t maxThreads);
  ~WorkerPool() override;

  void enqueue(std::function<void()> fn) override;
  // Lets the threads finish what they hold and joins them.
  void shutdown() override;

 private:
  void work();

  const std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool shutdown_ = false;
};

}  // namespace korvane::sim
