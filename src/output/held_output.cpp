/*
 * Keeps a per-thread pointer to the active hold, through which the trace and failProcess store
 * their output instead of writing it, until release replays it.
 */
#include "output/held_output.h"

#include "output/exit.h"
#include "output/trace.h"

namespace korvane::output {
namespace {
thread_local HeldOutput* current = nullptr;
}  // namespace

HeldOutput::HeldOutput() {
  current = this;
}

HeldOutput::~HeldOutput() {
  // After a release the pointer may already belong to a newer hold.
  if (holding_) current = nullptr;
}

void HeldOutput::release() {
  if (!holding_) return;
  holding_ = false;
  // Cleared before the replay; otherwise the trace would push entries back into entries_ during
  // the loop, and failProcess would keep the stop again.
  current = nullptr;
  for (const Entry& e : entries_) {
    if (e.fromService) {
      trace::writeFromService(e.text);
    } else {
      trace::write(e.text);
    }
  }
  entries_.clear();
  if (stop_) failProcess(*stop_);
}

namespace held {

bool keepTraceEntry(std::string_view entry, bool fromService) {
  if (current == nullptr) return false;
  current->entries_.push_back({std::string(entry), fromService});
  return true;
}

bool keepStop(std::string_view line) {
  if (current == nullptr) return false;
  if (!current->stop_) current->stop_ = std::string(line);
  return true;
}

}  // namespace held
}  // namespace korvane::output
