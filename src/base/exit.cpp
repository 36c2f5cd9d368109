/*
 * Flushes both C streams explicitly, because _exit does not flush them.
 */
#include "base/exit.h"

#include <unistd.h>

#include <cstdio>

namespace korvane {

void exitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace korvane
