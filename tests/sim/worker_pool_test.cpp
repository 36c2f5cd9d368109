// The pool that serves connections: a job is never left waiting behind jobs that block.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "worker_pool.h"

namespace korvane::sim {
namespace {

TEST(SimWorkerPool, AJobRunsWhileEveryOtherThreadIsHeld) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int held = 0;
  std::atomic<int> done{0};
  {
    WorkerPool pool(64);
    for (int i = 0; i < 32; ++i)
      pool.enqueue([&] {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ++done;
      });
    bool ran = false;
    pool.enqueue([&] {
      std::lock_guard lock(mutex);
      ran = true;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ran && held == 32; });  // would wait forever with a fixed pool
    release = true;
    changed.notify_all();
  }  // the pool's end waits for its jobs
  EXPECT_EQ(done, 32);
}

TEST(SimWorkerPool, BeyondItsLimitJobsWaitForAFreeThread) {
  std::atomic<int> running{0}, most{0}, done{0};
  {
    WorkerPool pool(3);
    for (int i = 0; i < 50; ++i)
      pool.enqueue([&] {
        const int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --running;
        ++done;
      });
  }
  EXPECT_EQ(done, 50);
  EXPECT_LE(most, 3);
}

}  // namespace
}  // namespace korvane::sim
