// Replays a corpus through the fuzz target without libFuzzer: every file given (or every file of
// every folder given) whole, cut short at every length, and with each byte replaced by a few
// telling values. Prints the count of inputs; a crash or a sanitizer report fails the run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/exit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

size_t replay(const std::string& bytes) {
  size_t runs = 0;
  auto run = [&](const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++runs;
  };
  run(bytes);
  for (size_t cut = 0; cut < bytes.size(); ++cut) run(bytes.substr(0, cut));
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (unsigned char replacement : {0x00, 0x01, 0x7f, 0x80, 0xf8, 0xff}) {
      if (static_cast<unsigned char>(bytes[at]) == replacement) continue;
      std::string mutated = bytes;
      mutated[at] = static_cast<char>(replacement);
      run(mutated);
    }
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  // Every path given must exist and every folder must hold inputs: a replay over nothing would pass
  // without having checked anything.
  std::vector<std::filesystem::path> files;
  bool missing = argc < 2;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      size_t found = 0;
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bin") {
          files.push_back(entry.path());
          ++found;
        }
      }
      if (found == 0) {
        std::fprintf(stderr, "no .bin inputs in %s\n", argv[i]);
        missing = true;
      }
    } else if (std::filesystem::is_regular_file(path, error)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "no such corpus file or folder: %s\n", argv[i]);
      missing = true;
    }
  }
  size_t runs = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      missing = true;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    runs += replay(bytes);
  }
  std::printf("%zu files, %zu inputs replayed\n", files.size(), runs);
  korvane::exitProcess(missing ? 1 : 0);
}
