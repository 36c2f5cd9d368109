#include "output/streams.h"

#include <atomic>
#include <mutex>

#include "output/console.h"

namespace korvane::output {
namespace {

struct Stream {
  explicit Stream(console::Stream which) : id(which) {}
  const console::Stream id;
  std::mutex mutex;
  std::atomic<int> failure{0};
};

// Never destroyed: threads may still write while the process ends.
Stream& out() {
  static Stream* s = new Stream(console::Stream::Out);
  return *s;
}
Stream& err() {
  static Stream* s = new Stream(console::Stream::Err);
  return *s;
}

void write(Stream& stream, std::string_view text) {
  std::lock_guard lock(stream.mutex);
  if (stream.failure.load() != 0) return;
  if (const int failed = console::writeAll(stream.id, text)) stream.failure.store(failed);
}

}  // namespace

void writeStdout(std::string_view text) {
  write(out(), text);
}
void writeStderr(std::string_view text) {
  write(err(), text);
}

int closeStdoutForExit() {
  out().mutex.lock();  // never unlocked: the process is ending
  return out().failure.load();
}

}  // namespace korvane::output
