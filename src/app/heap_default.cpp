// Where the allocator is the system's own (macOS, Windows): nothing to set up.
#include "app/heap.h"

namespace korvane::app {

void prepareHeapForTransfers() {}

}  // namespace korvane::app
