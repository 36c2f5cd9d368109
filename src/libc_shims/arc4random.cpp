// Random numbers for the C++ runtime of the self-contained files on C libraries older than 2.36.
// The statically linked runtime of GCC 12 draws std::random_device's numbers from arc4random, which
// the C library has only had since 2.36. This definition serves the file's own runtime alone (it is
// hidden, so nothing else binds to it) from the kernel's generator, as the C library's does. The link
// drops it from a file that has no std::random_device.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// Fills the buffer from the kernel; a kernel without getrandom (before Linux 3.17) through
// /dev/urandom. There is no way to report a failure to the runtime: like the C library, give up.
void fill(unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(out + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == ENOSYS) {
      break;
    } else if (n == 0 || errno != EINTR) {
      std::abort();
    }
  }
  if (got == size) return;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  while (got < size) {
    const ssize_t n = read(fd, out + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      std::abort();
    }
  }
  close(fd);
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) std::uint32_t arc4random() noexcept {
  std::uint32_t value = 0;
  fill(reinterpret_cast<unsigned char*>(&value), sizeof value);
  return value;
}
