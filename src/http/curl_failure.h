#pragma once
// The words of a failed transfer as the service's other clients (Go programs) give them, made from
// what libcurl reports of it: its result, the system's error number, the addresses of the connection,
// how far the set-up came, and the certificate's refusal. Where Go's text needs a fact libcurl does
// not report (the DNS server asked, the first line of a malformed answer), the nearest true text.
#include <curl/curl.h>

#include <optional>
#include <string>

namespace korvane::http {

struct CurlFailure {
  CURLcode code = CURLE_OK;
  std::string libraryText;  // libcurl's own words: its error buffer, else the result's text
  std::string url;          // the address asked last
  long osErrno = 0;         // the system's error number of the failed call, 0 when none
  std::string remoteIp;     // the address dialled, empty when none was
  long remotePort = 0;
  std::string localIp;  // this end of the connection, when there was one
  long localPort = 0;
  bool connected = false;                         // the TCP connection was made
  bool secured = false;                           // the TLS set-up was completed
  std::optional<std::string> certificateRefusal;  // why the server's certificate was refused
};

// The text after `Get "URL": `, e.g. "dial tcp 127.0.0.1:1: connect: connection refused".
std::string failureText(const CurlFailure& failure);

}  // namespace korvane::http
