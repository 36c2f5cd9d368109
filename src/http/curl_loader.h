#pragma once
// libcurl as found on the user's machine, loaded at run time, for systems that ship one (macOS,
// curl_library_macos.cpp): the file then needs no libcurl of its own, whatever the system's TLS.
#include <initializer_list>

#include "http/curl_library.h"

namespace korvane::http {

// What a system's libcurl is to the loader: what the user is told when none loads, and the oldest
// version that serves there.
struct CurlSystem {
  const char* whenMissing;  // ends "libcurl (<the libraries tried>) ..."
  unsigned floor;
  const char* floorText;
};

// macOS: part of the system; macOS 11, the oldest the file is built for, ships 7.64.1, which the
// older forms of the protocol restrictions and of the URL error texts serve.
inline constexpr CurlSystem kMacCurl{"could not be loaded: it is part of macOS 11 and later", 0x074001,
                                     "7.64.1"};

// Opens the first of the libraries that loads, resolves the functions and checks the version.
CurlLibrary loadCurl(std::initializer_list<const char*> libraries, const CurlSystem& system);

}  // namespace korvane::http
