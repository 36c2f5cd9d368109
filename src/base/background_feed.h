#pragma once
// Bytes taken on one thread and read on another, so that a long answer is decoded and laid out
// while the rest of it is still arriving. The receiving thread gathers the bytes into pieces of
// about kPieceBytes; a reading thread, started with the first whole piece, hands them to the
// consumer in order. At most kWaitingPieces wait between the two, so memory stays bounded when the
// reader is the slower one: the receiving thread then waits. A body shorter than one piece is read
// on the calling thread, at finish, and no thread is started.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane {

class BackgroundFeed {
 public:
  using Consumer = std::function<void(std::string_view bytes)>;

  static constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
  static constexpr std::size_t kWaitingPieces = 8;

  explicit BackgroundFeed(Consumer consume, std::size_t pieceBytes = kPieceBytes);
  BackgroundFeed(const BackgroundFeed&) = delete;
  BackgroundFeed& operator=(const BackgroundFeed&) = delete;
  // Without finish (the transfer failed), what waits is dropped and the reading thread is joined.
  ~BackgroundFeed();

  // The next bytes, in order.
  void feed(std::string_view bytes);

  // Hands over the rest and returns once the consumer has read every byte; what it did is then
  // seen by the caller. An exception thrown by the consumer (which then reads nothing more) is
  // thrown here.
  void finish();

 private:
  void send();
  void run();
  void stop(bool drop);

  Consumer consume_;
  std::size_t pieceBytes_;
  std::string piece_;  // being gathered on the receiving thread
  std::thread reader_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;  // guarded by mutex_, as are the members below
  std::vector<std::string> spare_;   // read pieces whose room is used again
  bool ended_ = false;               // no more pieces come
  bool dropped_ = false;             // what waits is not to be read
  std::exception_ptr failure_;
};

}  // namespace korvane
