/*
 * Sends both streams through one helper; the size is passed along, so a text needs no terminating
 * null.
 */
#include "base/output.h"

#include <cstdio>

namespace korvane {
namespace {
void writeAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void writeStdout(std::string_view text) { writeAll(stdout, text); }
void writeStderr(std::string_view text) { writeAll(stderr, text); }

}  // namespace korvane
