#include "base/exit.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace korvane {
namespace {
std::array<std::atomic<void (*)()>, 4> flushers{};
}

void registerExitFlush(void (*flush)()) {
  for (auto& slot : flushers) {
    void (*expected)() = nullptr;
    if (slot.compare_exchange_strong(expected, flush) || expected == flush) return;
  }
}

void exitProcess(int status) {
  for (auto& slot : flushers) {
    if (auto f = slot.load()) f();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace korvane
