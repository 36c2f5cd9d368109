#pragma once
// The account database as the file /etc/passwd holds it, read directly (as Go's own user look-up
// does) rather than through the C library's look-up, which may load the machine's own name service
// modules: a statically linked program cannot use those safely.
#include <optional>
#include <string>
#include <string_view>

namespace korvane::config {

inline constexpr const char* kPasswdFile = "/etc/passwd";

// The home directory of the account whose user id is uid, from the text of a passwd file (lines of
// name:password:uid:gid:comment:home:shell); none when no line names that id. Lines of the NIS
// forms ("+..." and "-...") and lines with fewer than six fields are skipped.
std::optional<std::string> homeInPasswd(std::string_view passwd, unsigned long uid);

}  // namespace korvane::config
