#include "output/exit.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "output/console.h"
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
    if (!console::isClosedPipe(failure)) {
      writeStderr("korvane: writing the output failed: " + console::failureText(failure) + "\n");
    }
    status = 1;
  }
  console::endProcess(status);
}

void failProcess(std::string_view line) {
  if (held::keepStop(line)) return;
  writeStdout(line);
  exitProcess(1);
}

}  // namespace korvane::output
