#include "threads/handover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

// A flag one thread sets and another waits for, with a bound on the wait.
class Signal {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  // True once set; false if the time ran out first.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return set_; });
  }
  bool isSet() {
    std::lock_guard lock(mutex_);
    return set_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

TEST(HandOver, SendWaitsUntilTheValueIsTaken) {
  threads::HandOver<std::string> queue;
  Signal sending;
  Signal sent;
  std::thread sender([&] {
    sending.set();
    queue.send("completed");
    sent.set();
  });
  // Once the sender is on its way, a send that did not wait would be back within moments; nothing
  // has taken the value, so it must not come back at all.
  ASSERT_TRUE(sending.waitFor(60s));
  EXPECT_FALSE(sent.waitFor(200ms));
  EXPECT_EQ(queue.receive(), "completed");  // also releases the sender, so the join below ends
  sender.join();
  EXPECT_TRUE(sent.isSet());
}

TEST(HandOver, DeadlineInThePastTakesOnlyAValueOnOffer) {
  threads::HandOver<int> queue;
  EXPECT_FALSE(queue.receiveUntil(std::chrono::steady_clock::now()).has_value());

  std::thread sender([&] { queue.send(7); });
  // Ask with a deadline that has already passed until the sender is offering. Should that never
  // work, the test fails and a plain receive releases the sender rather than the join hanging.
  std::optional<int> got;
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while (!got && std::chrono::steady_clock::now() < giveUp) {
    got = queue.receiveUntil(std::chrono::steady_clock::now() - 1s);
    if (!got) std::this_thread::sleep_for(1ms);
  }
  if (!got) {
    ADD_FAILURE() << "a value on offer was never taken with a past deadline";
    queue.receive();
  }
  sender.join();
  EXPECT_EQ(got, 7);
}

TEST(HandOver, ManySendersEachHandOverExactlyOnce) {
  threads::HandOver<int> queue;
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i) senders.emplace_back([&, i] { queue.send(i); });
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += queue.receive();
  for (auto& t : senders) t.join();
  EXPECT_EQ(sum, 28);
}

}  // namespace
}  // namespace korvane
