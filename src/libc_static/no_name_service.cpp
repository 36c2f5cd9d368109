// The C library's look-ups of hosts and services through its name service switch, replaced in the
// static programs by ones that always fail. A statically linked program that calls the library's
// own loads the modules /etc/nsswitch.conf names (mdns, systemd, sss ...), built for the machine's
// C library, which can crash it. The programs never need them: names are looked up by c-ares (from
// /etc/hosts, then DNS per /etc/resolv.conf), ports are numbers, and the libraries linked in that
// refer to these (OpenSSL's connection helpers, c-ares' service names) are not used that way. Should
// one still be called, it fails cleanly instead.
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" {

int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** found) {
  if (found != nullptr) *found = nullptr;
  return EAI_FAIL;
}

void freeaddrinfo(addrinfo*) {}

int getnameinfo(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int) {
  return EAI_FAIL;
}

hostent* gethostbyname(const char*) {
  h_errno = NO_RECOVERY;
  return nullptr;
}

int gethostbyname_r(const char*, hostent*, char*, size_t, hostent** found, int* error) {
  *found = nullptr;
  *error = NO_RECOVERY;
  return ENOENT;
}

int gethostbyname2_r(const char*, int, hostent*, char*, size_t, hostent** found, int* error) {
  *found = nullptr;
  *error = NO_RECOVERY;
  return ENOENT;
}

int gethostbyaddr_r(const void*, socklen_t, int, hostent*, char*, size_t, hostent** found, int* error) {
  *found = nullptr;
  *error = NO_RECOVERY;
  return ENOENT;
}

servent* getservbyname(const char*, const char*) {
  return nullptr;
}

int getservbyname_r(const char*, const char*, servent*, char*, size_t, servent** found) {
  *found = nullptr;
  return ENOENT;
}

int getservbyport_r(int, const char*, servent*, char*, size_t, servent** found) {
  *found = nullptr;
  return ENOENT;
}

}  // extern "C"
