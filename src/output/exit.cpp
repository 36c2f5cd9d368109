#include "output/exit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "output/held_output.h"
#include "output/streams.h"

namespace korvane::output {

void exitProcess(int status) {
  // Whatever went through the C library's buffers (nothing of ours does) goes out first.
  const int bufferFailure = std::fflush(stdout) == 0 ? 0 : errno;
  std::fflush(stderr);
  int failure = closeStdoutForExit();
  if (failure == 0) failure = bufferFailure;
  if (failure != 0) {
    if (failure != EPIPE) {
      writeStderr("korvane: writing the output failed: " +
                  std::error_code(failure, std::generic_category()).message() + "\n");
    }
    status = 1;
  }
  _exit(status);
}

void failProcess(std::string_view line) {
  if (held::keepStop(line)) return;
  writeStdout(line);
  exitProcess(1);
}

}  // namespace korvane::output
