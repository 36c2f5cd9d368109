#pragma once
// How the process takes memory for a command that talks to the service. Such a run touches a few
// megabytes of fresh memory (the TLS library's tables, the answer and what is read from it), and on
// machines where each fresh page costs a fault that is much of the run. The C library's allocator
// can be given its memory in 2 MiB pages the kernel fills at once. Each platform's build takes one
// file: heap_linux.cpp on Linux (the GNU C library's allocator); heap_default.cpp elsewhere, where
// the allocator is the system's own affair.
namespace korvane::app {

// Call once, early, from the main thread, before any other thread starts. The metadata request and
// other runs that never send a request leave it out: they stay smallest as they are.
void prepareHeapForTransfers();

}  // namespace korvane::app
