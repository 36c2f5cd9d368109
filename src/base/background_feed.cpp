/*
 * Cuts the incoming bytes into pieces and passes them through a queue to one reading thread. Both
 * sides wait on the same condition variable, and emptied strings travel back through spare_ to be
 * filled again. The last, partly filled piece never enters the queue: finish joins the thread
 * first, then consumes that piece itself, which keeps the order.
 */
#include "base/background_feed.h"

#include <algorithm>
#include <utility>

namespace korvane {

BackgroundFeed::BackgroundFeed(Consumer consume, std::size_t pieceBytes)
    : consume_(std::move(consume)), pieceBytes_(pieceBytes) {}

BackgroundFeed::~BackgroundFeed() { stop(true); }

void BackgroundFeed::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (piece_.capacity() < pieceBytes_) piece_.reserve(pieceBytes_);
    const std::size_t taken = std::min(bytes.size(), pieceBytes_ - piece_.size());
    piece_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (piece_.size() == pieceBytes_) send();
  }
}

void BackgroundFeed::send() {
  std::unique_lock lock(mutex_);
  if (!reader_.joinable()) reader_ = std::thread([this] { run(); });
  changed_.wait(lock, [&] { return waiting_.size() < kWaitingPieces; });
  waiting_.push_back(std::move(piece_));
  if (!spare_.empty()) {
    piece_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    piece_ = std::string();
  }
  changed_.notify_all();
}

void BackgroundFeed::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || ended_; });
    // Reached with an empty queue only once ended_ is set, so pieces queued earlier are still
    // taken.
    if (waiting_.empty()) return;
    std::string piece = std::move(waiting_.front());
    waiting_.pop_front();
    changed_.notify_all();
    // After a drop or failure the loop keeps emptying the queue, or send could wait forever for
    // room.
    if (!dropped_ && !failure_) {
      // Unlocked while consuming, so the receiving thread can queue more meanwhile.
      lock.unlock();
      try {
        consume_(piece);
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        lock.unlock();
      }
      lock.lock();
    }
    piece.clear();
    spare_.push_back(std::move(piece));
  }
}

void BackgroundFeed::stop(bool drop) {
  if (!reader_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped_ = drop;
  }
  changed_.notify_all();
  reader_.join();
}

void BackgroundFeed::finish() {
  stop(false);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  if (!piece_.empty()) {
    const std::string rest = std::exchange(piece_, std::string());
    consume_(rest);
  }
}

}  // namespace korvane
