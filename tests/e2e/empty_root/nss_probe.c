/* A static program that looks a host name and a user up through the C library, as the plug-in must
   never do: in a root whose nsswitch.conf names the aborting module, it shows that the module bites. */
#include <netdb.h>
#include <pwd.h>
#include <stdio.h>

int main(int argc, char** argv) {
  struct addrinfo* found = 0;
  int rc = getaddrinfo(argc > 1 ? argv[1] : "korvane.rehearsal.test", "443", 0, &found);
  struct passwd* user = getpwuid(0);
  printf("looked up: %d %s\n", rc, user ? user->pw_dir : "-");
  return 0;
}
