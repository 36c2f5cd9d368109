/* Starts the arm64 plug-in file under user-mode emulation inside an empty root, where there is no
   shell for a script to do it: /korvane-linuxarm64 with the arguments this program was given. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (!args) return 1;
  args[0] = "/qemu-aarch64-static";
  args[1] = "/korvane-linuxarm64";
  for (int i = 1; i < argc; ++i) args[i + 1] = argv[i];
  execv(args[0], args);
  perror("/qemu-aarch64-static");
  return 127;
}
