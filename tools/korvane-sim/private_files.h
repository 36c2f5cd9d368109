#pragma once
// Files the service writes on the user's machine (certificates, the state file, the journal, the
// login): never through a symbolic link, created exclusively, readable by the owner only unless asked
// otherwise, so another local user cannot point them at a file of the user's own.
#include <sys/types.h>

#include <string>

namespace korvane::sim {

// Makes the folder (mode 0700) or accepts an existing one that is a real folder (not a symbolic link)
// owned by the user. Throws std::runtime_error naming the path otherwise.
void makePrivateFolder(const std::string& path);

// Writes `data` as the file `path`: an existing entry of that name (a file or a link) is removed, and
// the file created anew (O_EXCL, O_NOFOLLOW) with `mode`, then flushed. Throws std::runtime_error.
void writeNewFile(const std::string& path, const std::string& data, mode_t mode = 0600);

// Opens `path` for appending: created with mode 0600 when missing; an existing one must be a regular
// file of the user's, not a symbolic link. Returns the descriptor; throws std::runtime_error.
int openForAppend(const std::string& path);

// Writes all of `data` to the descriptor; false on an error.
bool writeAll(int fd, const std::string& data);

// Throws std::runtime_error when `path` is a symbolic link, naming it and `what` it was given as: a
// file the user names is written as itself, never through a link and never over one.
void refuseLink(const std::string& path, const std::string& what);

// The whole of a regular file of the user's, which must not be a symbolic link; throws
// std::runtime_error naming `what` it was given as otherwise.
std::string readOwnFile(const std::string& path, const std::string& what);

// An exclusive hold on `path` (created with mode 0600 when missing, never through a link) for as long
// as the object lives, so that two services do not share one state file. The file holds the number
// of the process that holds it; it is removed when the hold ends.
class FileLock {
 public:
  // Throws std::runtime_error naming `what` the lock guards, and the process that holds it, when
  // another holds it.
  FileLock(std::string path, const std::string& what);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Writes this process's number into the file (after going into the background).
  void recordHolder();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace korvane::sim
