// Bytes handed from the receiving thread to a reading one: all of them, in order, with a bounded
// number of pieces between the two, and nothing left running whatever way the feed ends.
#include "base/background_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvane {
namespace {

std::string sampleBody(std::size_t size) {
  std::string body;
  for (std::size_t i = 0; body.size() < size; ++i) body += std::to_string(i) + ',';
  body.resize(size);
  return body;
}

TEST(BackgroundFeed, EveryByteArrivesInOrderHoweverItIsSplit) {
  constexpr std::size_t kPiece = 100;
  for (const std::size_t size : {0, 1, 99, 100, 101, 1000, 12345}) {
    for (const std::size_t step : {1, 7, 100, 4096}) {
      const std::string body = sampleBody(size);
      std::string read;
      std::atomic<int> elsewhere{0};
      const auto caller = std::this_thread::get_id();
      BackgroundFeed feed(
          [&](std::string_view bytes) {
            read += bytes;
            if (std::this_thread::get_id() != caller) ++elsewhere;
          },
          kPiece);
      for (std::size_t at = 0; at < body.size(); at += step) feed.feed(std::string_view(body).substr(at, step));
      feed.finish();
      EXPECT_EQ(read, body) << size << " in steps of " << step;
      // Whole pieces are read on the reading thread; a body shorter than one on the caller's.
      EXPECT_EQ(elsewhere.load(), static_cast<int>(size / kPiece)) << size << " in steps of " << step;
    }
  }
}

TEST(BackgroundFeed, ASlowReaderHoldsTheReceiverBack) {
  constexpr std::size_t kPiece = 16;
  std::atomic<std::size_t> consumed{0};
  std::size_t mostAhead = 0;
  BackgroundFeed feed(
      [&](std::string_view bytes) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        consumed += bytes.size();
      },
      kPiece);
  std::size_t fed = 0;
  for (int i = 0; i < 400; ++i) {
    feed.feed("0123456789");
    fed += 10;
    mostAhead = std::max(mostAhead, fed - consumed.load());
  }
  feed.finish();
  EXPECT_EQ(consumed.load(), fed);
  // The pieces waiting, the one being read and the one being gathered.
  EXPECT_LE(mostAhead, (BackgroundFeed::kWaitingPieces + 2) * kPiece);
}

TEST(BackgroundFeed, AFailureOfTheReaderIsThrownAtFinishAndStopsTheReading) {
  int calls = 0;
  BackgroundFeed feed(
      [&](std::string_view) {
        if (++calls == 2) throw std::runtime_error("out of room");
      },
      8);
  for (int i = 0; i < 10; ++i) feed.feed("12345678");
  feed.feed("rest");
  EXPECT_THROW(feed.finish(), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

TEST(BackgroundFeed, LeftWithoutFinishItDropsWhatWaitsAndEnds) {
  std::atomic<int> calls{0};
  {
    BackgroundFeed feed(
        [&](std::string_view) {
          ++calls;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        4);
    for (int i = 0; i < 8; ++i) feed.feed("abcd");
  }
  // The piece being read when the feed was left is read to its end; the others waiting are not.
  EXPECT_LE(calls.load(), 1);
}

}  // namespace
}  // namespace korvane
