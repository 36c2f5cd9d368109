/*
 * Creates, reads, appends to and locks files by descriptor, refusing symbolic links and, where an
 * existing file is opened, files of other users. Checks on an open file use fstat on its
 * descriptor, so they describe the very file that is then read or written, not whatever the path
 * names later. Failures leave as std::runtime_error through fail() or a direct throw; only
 * writeAll reports by its result. A FileLock keeps its descriptor open for its whole life, since
 * the lock lasts only that long.
 */
#include "private_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace korvane::sim {
namespace {

// The reason comes from errno at the time of the call, so call it directly after the system call
// that failed.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

// "a.pem" gives ".", "/a.pem" gives "/" and "/x/a.pem" gives "/x".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one descriptor and closes it on every way out, exceptions included. A negative number, from
// a failed open, is allowed and never closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

// write() may take only part of the data: if 4 of 10 bytes go out, the next call starts at offset
// 4 with 6 left. A result of 0 counts as an error, so the loop cannot spin.
bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void makePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return;
  if (errno != EEXIST) fail("create the folder", path);
  struct stat st {};
  // lstat, not stat: a link to a folder must show up as a link and fail the next check.
  if (::lstat(path.c_str(), &st) != 0) fail("examine", path);
  if (!S_ISDIR(st.st_mode))
    throw std::runtime_error(path + " exists and is not a folder (a symbolic link is not followed)");
  if (st.st_uid != ::geteuid()) throw std::runtime_error(path + " belongs to another user");
}

void writeNewFile(const std::string& path, const std::string& data, mode_t mode) {
  // The removal and the creation below both go through this descriptor, so they act in the same
  // folder even if its path is renamed in between.
  Fd dir(::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) fail("open the folder of", path);
  const std::string name = nameOf(path);
  // A missing entry is fine; a folder of that name is not removed and ends in the error.
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) fail("replace", path);
  Fd fd(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (fd.get() < 0) fail("create", path);
  if (::fchmod(fd.get(), mode) != 0) fail("set the mode of", path);  // the umask may have taken bits
  if (!writeAll(fd.get(), data)) fail("write", path);
  if (::fsync(fd.get()) != 0) fail("flush", path);
}

// A path that cannot be examined, such as a missing file, passes; the caller's own open deals with
// it.
void refuseLink(const std::string& path, const std::string& what) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    throw std::runtime_error(
        what + " " + path +
        " is a symbolic link: name the file itself (korvane-sim neither writes through a "
        "link nor replaces one)");
}

std::string readOwnFile(const std::string& path, const std::string& what) {
  refuseLink(path, what);
  // O_NOFOLLOW also catches a link put there after refuseLink looked; that earlier check gives the
  // clearer message.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) fail("read " + what, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("examine " + what, path);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    throw std::runtime_error(what + " " + path + " is not a regular file of this user");
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read " + what, path);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

FileLock::FileLock(std::string path, const std::string& what) : path_(std::move(path)) {
  // Opened without O_TRUNC, because the file may hold the number of a running holder, which is
  // read below when the lock is refused.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) fail("create the lock of " + what, path_);
  struct stat st {};
  // A constructor that throws gets no destructor call, so the descriptor is closed by hand on each
  // failing path from here on.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd_);
    throw std::runtime_error(path_ + " is not a regular file of this user");
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Kept now, because pread and close may change errno.
    const bool held = errno == EWOULDBLOCK;
    char buf[32] = {};
    const ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
    ::close(fd_);
    if (!held) fail("lock " + what + " with", path_);
    std::string holder = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    throw std::runtime_error(what + " is in use by another korvane-sim" +
                             (holder.empty() ? std::string() : " (process " + holder + ")") +
                             "; stop it or name another file");
  }
  recordHolder();
}

FileLock::~FileLock() {
  ::unlink(path_.c_str());  // while still held: whoever opens it next makes a new one
  ::close(fd_);
}

// Emptied first: writing "99\n" over "12345\n" would otherwise leave "45\n" behind. A flock
// survives fork in the child, so only the number needs renewing there.
void FileLock::recordHolder() {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    // The number is a courtesy to whoever is refused; the hold itself stands.
  }
}

int openForAppend(const std::string& path) {
  // O_EXCL tells a new file from an existing one: a new file needs no checks, while EEXIST leads
  // to a second open without O_CREAT and the ownership check.
  Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() >= 0) return fd.release();
  if (errno != EEXIST) fail("create", path);
  Fd existing(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (existing.get() < 0) fail("open", path);
  struct stat st {};
  if (::fstat(existing.get(), &st) != 0) fail("examine", path);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    throw std::runtime_error(path + " is not a regular file of this user");
  return existing.release();
}

}  // namespace korvane::sim
