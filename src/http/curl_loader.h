#pragma once
// libcurl as found on the user's machine, loaded at run time (so the file runs wherever some libcurl
// of the version needed is installed, whatever its TLS flavour).
#include <initializer_list>

#include "http/curl_library.h"

namespace korvane::http {

// Opens the first of the libraries that loads, resolves the functions and checks the version.
CurlLibrary loadCurl(std::initializer_list<const char*> libraries);

}  // namespace korvane::http
