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

}  // namespace korvane::sim
