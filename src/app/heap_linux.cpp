// The GNU C library's allocator, given its memory in 2 MiB pages (transparent huge pages, where the
// kernel offers them on request): one fault fills 2 MiB where 512 faults of 4 KiB pages would.
//
// Every thread allocates from the main heap, which grows by the program break; large blocks come
// from it too, rather than from mappings of their own. The break is moved on once by a large step,
// and the whole 2 MiB spans of that step are marked for huge pages before anything touches them.
// Memory is never handed back to the system before the process ends: a run is short, and a span
// handed back would be faulted in again page by page.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "app/heap.h"

namespace korvane::app {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kProbe = std::size_t{1} << 20;  // more than the heap has free at start
constexpr int kStep = 64 << 20;                       // the break's one large step
constexpr int kLargestFromHeap = 32 << 20;            // larger blocks get mappings of their own
constexpr int kDefaultTopPad = 128 << 10;             // the allocator's own step afterwards

void* volatile keptBelow = nullptr;

std::uintptr_t programBreak() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

}  // namespace

void prepareHeapForTransfers() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
  mallopt(M_TOP_PAD, kStep);
  const std::uintptr_t breakBefore = programBreak();
  void* probe = std::malloc(kProbe);
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  const std::uintptr_t breakAfter = programBreak();
  mallopt(M_TOP_PAD, kDefaultTopPad);
  // The probe was cut from the start of the heap's free end, which the large step extended. Where
  // the allocator is not the C library's (a sanitizer's, say) the heap is elsewhere: leave it be.
  const bool fromBreak = probe != nullptr && at < breakBefore && at + kProbe <= breakAfter;
  // Whole spans past the probe's end, which the allocator wrote to (a span touched before it is
  // marked gets 4 KiB pages).
  const std::uintptr_t first = (at + kProbe + 64 + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = breakAfter & ~(kHugePage - 1);
  if (!fromBreak || last <= first ||
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) {
    std::free(probe);
    return;
  }
  std::free(probe);
  // What lies below the first span is taken once and never used, so that the blocks that follow
  // start in it. Only its header is ever written. (Kept where the compiler cannot drop the call.)
  keptBelow = std::malloc(first - at - 64);
  // The first write to a span decides its page size: make it one that fills the whole span.
  *reinterpret_cast<volatile char*>(first) = 0;
}

}  // namespace korvane::app
