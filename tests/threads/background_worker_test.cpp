// Items handed from one thread to a worker thread: all of them, in order, with a bounded number
// waiting between the two, and nothing left running whatever way the job ends.
#include "threads/background_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

TEST(BackgroundWorker, EveryItemIsWorkedOnInOrderAndTheLastOneAfterThem) {
  for (const int count : {0, 1, 2, 50}) {
    std::vector<int> seen;
    std::atomic<int> elsewhere{0};
    const auto caller = std::this_thread::get_id();
    {
      threads::BackgroundWorker<int> worker([&](int& item) {
        seen.push_back(item);
        if (std::this_thread::get_id() != caller) ++elsewhere;
      });
      for (int i = 0; i < count; ++i) worker.push(i);
      worker.finish(-1);
      // Everything is done when finish returns.
      ASSERT_EQ(seen.size(), static_cast<std::size_t>(count + 1)) << count;
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(seen.back(), -1);
    // A job of one item is worked on the calling thread, with no thread started.
    EXPECT_EQ(elsewhere.load(), count == 0 ? 0 : count + 1) << count;
  }
}

TEST(BackgroundWorker, ASlowWorkerHoldsTheSenderBack) {
  constexpr std::size_t kWaiting = 3;
  std::atomic<int> done{0};
  int mostAhead = 0;
  threads::BackgroundWorker<int> worker(
      [&](int&) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++done;
      },
      kWaiting);
  for (int i = 0; i < 200; ++i) {
    worker.push(i);
    mostAhead = std::max(mostAhead, i + 1 - done.load());
  }
  worker.finish(0);
  EXPECT_EQ(done.load(), 201);
  // Those waiting and the one being worked on.
  EXPECT_LE(mostAhead, static_cast<int>(kWaiting) + 1);
}

TEST(BackgroundWorker, AFailureOfTheWorkIsThrownAtFinishAndEndsTheWork) {
  int calls = 0;
  threads::BackgroundWorker<std::string> worker([&](std::string&) {
    if (++calls == 2) throw std::runtime_error("out of room");
  });
  for (int i = 0; i < 10; ++i) worker.push("part");
  EXPECT_THROW(worker.finish("last"), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

// Set when the worker's thread has ended: a thread's own objects are destroyed as it ends, before a
// join of it returns.
std::atomic<bool> workerThreadEnded{false};
struct ThreadEndSign {
  ~ThreadEndSign() { workerThreadEnded = true; }
};

TEST(BackgroundWorker, LeftWithoutFinishItDropsWhatWaitsAndEnds) {
  std::atomic<int> calls{0};
  std::atomic<bool> started{false};
  {
    threads::BackgroundWorker<int> worker([&](int&) {
      thread_local ThreadEndSign sign;
      ++calls;
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    for (int i = 0; i < 8; ++i) worker.push(i);
    while (!started) std::this_thread::yield();
  }
  // The item being worked on when the job was left is finished; those waiting are not, and the
  // worker's thread has ended by the time the job is gone (joined, not left running).
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(workerThreadEnded.load());
}

}  // namespace
}  // namespace korvane
