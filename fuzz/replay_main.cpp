// Replays a corpus through a fuzz target without libFuzzer: every file given (or every .bin file of
// every folder given) whole, cut short at every length, with each byte replaced by a few telling
// values, and through a fixed series of random edits of several bytes at once (overwritten runs,
// inserted tokens, deleted and repeated spans). The random series is seeded from the file's bytes,
// so a failure repeats on every run. Prints the count of inputs; a crash or a sanitizer report fails
// the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "output/exit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Random edits per corpus file.
constexpr size_t kRandomEditsPerFile = 1000;

// Pieces worth inserting whole: bytes that make large or negative numbers in binary encodings, and
// the punctuation, escapes, numbers and names that the text formats give a meaning.
const std::string_view kTokens[] = {
    std::string_view("\xf8\xff\xff\xff\xff\xff\xff\xff\xff", 9),
    std::string_view("\xf8\x80\x00\x00\x00\x00\x00\x00\x00", 9),
    std::string_view("\xfc\xff\xff\xff\xff", 5),
    std::string_view("\x00", 1),
    "\xff",
    "\x7f",
    "\x80",
    "\xc3\xa9",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "\xe2\x80\xa8",
    "\"",
    "\\",
    "\\u",
    "\\ud800",
    "\\u0000",
    "{",
    "}",
    "[",
    "]",
    ":",
    ",",
    "null",
    "true",
    "-",
    "--",
    "=",
    "-1",
    "0",
    "1e400",
    "-9223372036854775808",
    "9223372036854775808",
    "18446744073709551616",
    "h",
    "ms",
    "\xc2\xb5s",
    ".",
    "{{",
    "}}",
    "{{.",
    "%",
    "%2",
    "%zz",
    "//",
    "@",
    "[::1]",
    ":80",
    "http://",
    "https://",
    "#",
    "?",
    "\n",
    "\t",
};

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }

 private:
  uint64_t state_;
};

uint64_t seedOf(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return hash;
}

void editOnce(std::string& input, Random& random) {
  switch (random.below(5)) {
    case 0: {  // overwrite a run of up to 8 bytes with random values
      if (input.empty()) break;
      const size_t at = random.below(input.size());
      const size_t length = std::min(input.size() - at, 1 + random.below(8));
      for (size_t i = 0; i < length; ++i) input[at + i] = static_cast<char>(random.next());
      break;
    }
    case 1: {  // insert a token
      const auto token = kTokens[random.below(std::size(kTokens))];
      input.insert(random.below(input.size() + 1), token);
      break;
    }
    case 2: {  // overwrite with a token
      if (input.empty()) break;
      const auto token = kTokens[random.below(std::size(kTokens))];
      const size_t at = random.below(input.size());
      input.replace(at, std::min(token.size(), input.size() - at), token);
      break;
    }
    case 3: {  // delete a span
      if (input.empty()) break;
      const size_t at = random.below(input.size());
      input.erase(at, 1 + random.below(std::min<size_t>(input.size() - at, 64)));
      break;
    }
    default: {  // repeat a span somewhere else
      if (input.empty()) break;
      const size_t at = random.below(input.size());
      const std::string span = input.substr(at, 1 + random.below(std::min<size_t>(input.size() - at, 64)));
      input.insert(random.below(input.size() + 1), span);
      break;
    }
  }
}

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
  Random random(seedOf(bytes));
  for (size_t i = 0; i < kRandomEditsPerFile; ++i) {
    std::string mutated = bytes;
    const size_t edits = 1 + random.below(4);
    for (size_t e = 0; e < edits; ++e) editOnce(mutated, random);
    run(mutated);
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
  // A fixed order, so that a failure repeats the same way.
  std::sort(files.begin(), files.end());
  size_t runs = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      missing = true;
      continue;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Named first, so that a crash shows which file's inputs caused it.
    std::printf("%s\n", file.c_str());
    std::fflush(stdout);
    runs += replay(bytes);
  }
  std::printf("%zu files, %zu inputs replayed\n", files.size(), runs);
  korvane::output::exitProcess(missing ? 1 : 0);
}
