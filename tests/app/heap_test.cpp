// The heap of a command that talks to the service: after the set-up, the blocks that follow lie in
// memory marked for 2 MiB pages, and blocks of every size still hold what is written to them.
#include "app/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::app {
namespace {

// The flags of the mapping that holds address, as /proc/self/smaps gives them ("rd wr ... hg").
std::string flagsOfMappingHolding(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return "";
}

bool hugePagesOnRequest() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::stringstream text;
  text << setting.rdbuf();
  return text.str().find("[always]") != std::string::npos ||
         text.str().find("[madvise]") != std::string::npos;
}

// Runs in a process of its own: the allocator's settings are the whole process's.
int blocksAfterTheSetUp() {
  prepareHeapForTransfers();
  std::vector<std::size_t> sizes = {16, 4096, 300 << 10, 3 << 20, 40 << 20};
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto* block = static_cast<unsigned char*>(std::malloc(sizes[i]));
    if (block == nullptr) return 2;
    std::memset(block, 0x41 + static_cast<int>(i), sizes[i]);
    blocks.push_back(block);
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t at : {std::size_t{0}, sizes[i] / 2, sizes[i] - 1}) {
      if (blocks[i][at] != 0x41 + i) return 3;
    }
  }
  if (flagsOfMappingHolding(blocks[3]).find(" hg ") == std::string::npos) {
    std::fprintf(stderr, "a block of 3 MiB lies in a mapping without huge pages: %s\n",
                 flagsOfMappingHolding(blocks[3]).c_str());
    return 4;
  }
  for (auto* block : blocks) std::free(block);
  return 0;
}

TEST(Heap, BlocksAfterTheSetUpLieInMemoryMarkedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator takes the place of the C library's";
#endif
  if (!hugePagesOnRequest()) GTEST_SKIP() << "this kernel gives no huge pages on request";
  EXPECT_EXIT(std::exit(blocksAfterTheSetUp()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvane::app
