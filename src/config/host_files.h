#pragma once
// Where the host CLI's files are and how they are read: what differs by platform
// (host_files_posix.cpp, host_files_windows.cpp).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace korvane::config {

// The non-empty parts joined with the platform's separator and cleaned up lexically (repeated
// separators, "." and ".." resolved, no trailing separator); "" when every part is empty.
std::string joinPath(const std::vector<std::string_view>& parts);

// The file's contents, at most limit bytes (a longer file is an error). A named pipe without a writer
// gives an empty text instead of blocking. Errors read "open <path>: <reason>" or
// "read <path>: <reason>".
Result<std::string> readBounded(const std::string& path, std::size_t limit);

// True when nothing at all is found under the path; a file that exists but cannot be read, or a
// path that cannot be searched, is not missing.
bool isMissing(const std::string& path);

// HOME when set and not empty, else the home directory of the current user's account record (on
// POSIX its line in /etc/passwd; on Windows the profile folder). Errors read "Error trying to get
// home directory: " followed by the lookup error.
Result<std::string> getHomeDirectory();

// The error text of a file longer than readBounded's limit.
std::string tooLargeText(const std::string& path, std::size_t limit);

}  // namespace korvane::config
