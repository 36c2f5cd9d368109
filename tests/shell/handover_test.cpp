/*
 * Checks a hand-over between threads that stores nothing: a send returns once a receiver has taken
 * its value, and a receive with a deadline comes back empty if nobody offers one in time.
 */
#include "base/handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace korvane {
namespace {

using namespace std::chrono_literals;

TEST(HandOver, SendWaitsUntilTheValueIsTaken) {
  HandOver<std::string> queue;
  std::atomic<bool> sent = false;
  std::thread sender([&] {
    queue.send("completed");
    sent = true;
  });
  // Gives the sender time to reach its send; were it slower, the check below would still hold.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(queue.receive(), "completed");
  sender.join();
  EXPECT_TRUE(sent.load());
}

TEST(HandOver, DeadlineInThePastTakesOnlyAValueOnOffer) {
  HandOver<int> queue;
  EXPECT_FALSE(queue.receiveUntil(std::chrono::steady_clock::now()).has_value());

  std::thread sender([&] { queue.send(7); });
  std::optional<int> got;
  // Wait until the sender is offering, then take with a deadline that has already passed.
  for (int i = 0; i < 500 && !got; ++i) {
    got = queue.receiveUntil(std::chrono::steady_clock::now() - 1s);
    if (!got) std::this_thread::sleep_for(1ms);
  }
  sender.join();
  EXPECT_EQ(got, 7);
}

TEST(HandOver, ManySendersEachHandOverExactlyOnce) {
  HandOver<int> queue;
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i) senders.emplace_back([&, i] { queue.send(i); });
  int sum = 0;
  // The order of arrival is open, so the sum is compared: 0 + 1 + ... + 7 = 28. A value taken
  // twice in place of another would change it.
  for (int i = 0; i < 8; ++i) sum += queue.receive();
  for (auto& t : senders) t.join();
  EXPECT_EQ(sum, 28);
}

}  // namespace
}  // namespace korvane
