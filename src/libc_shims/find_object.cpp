// Exception unwinding for the self-contained plug-in on C libraries older than 2.35. The statically
// linked unwinder of GCC 12 finds the unwind tables of the code that threw through
// _dl_find_object, which the C library has only had since 2.35. This definition, linked into the
// executable in its place, serves the unwinder of the executable only: it is hidden, so the
// executable exports nothing and libraries the C library loads later (its own libgcc_s) still bind
// to the C library's lookup. Where the C library has the lookup (2.35 and later), this one hands
// over to it, which is lock-free and safe in signal handlers; below that it finds the tables the way
// earlier unwinders did (dl_iterate_phdr, in every C library), so the plug-in runs on Ubuntu 22.04,
// Debian 12, RHEL 9 and later.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>

namespace {

using FindObject = int (*)(void*, dl_find_object*);

struct Search {
  std::uintptr_t pc;
  dl_find_object* result;
  bool found;
};

int visit(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  std::uintptr_t start = UINTPTR_MAX;
  std::uintptr_t end = 0;
  bool containsPc = false;
  const void* ehFrame = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    const std::uintptr_t from = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD) {
      const std::uintptr_t to = from + ph.p_memsz;
      if (search->pc >= from && search->pc < to) containsPc = true;
      if (from < start) start = from;
      if (to > end) end = to;
    } else if (ph.p_type == PT_GNU_EH_FRAME) {
      ehFrame = reinterpret_cast<const void*>(from);
    }
  }
  if (!containsPc) return 0;
  dl_find_object* r = search->result;
  r->dlfo_flags = 0;
  r->dlfo_map_start = reinterpret_cast<void*>(start);
  r->dlfo_map_end = reinterpret_cast<void*>(end);
  r->dlfo_link_map = nullptr;
  r->dlfo_eh_frame = const_cast<void*>(ehFrame);
  search->found = true;
  return 1;
}

int findByWalk(void* pc, dl_find_object* result) {
  Search search{reinterpret_cast<std::uintptr_t>(pc), result, false};
  dl_iterate_phdr(&visit, &search);
  return search.found ? 0 : -1;
}

// The lookup in use, chosen on the first exception. Threads that race to choose choose the same.
std::atomic<FindObject> chosen{nullptr};

FindObject choose() {
  // Asked by version, so that the answer is the C library's definition whatever else is loaded.
  void* own = dlvsym(RTLD_DEFAULT, "_dl_find_object", "GLIBC_2.35");
  FindObject f = own != nullptr ? reinterpret_cast<FindObject>(own) : &findByWalk;
  chosen.store(f, std::memory_order_release);
  return f;
}

}  // namespace

// For tests: whether the unwinder uses the C library's lookup (after the first exception).
extern "C" __attribute__((visibility("hidden"))) bool korvane_unwinder_uses_c_library() {
  FindObject f = chosen.load(std::memory_order_acquire);
  if (f == nullptr) f = choose();
  return f != &findByWalk;
}

extern "C" __attribute__((visibility("hidden"))) int _dl_find_object(void* pc, dl_find_object* result) {
  FindObject f = chosen.load(std::memory_order_acquire);
  if (f == nullptr) f = choose();
  return f(pc, result);
}
