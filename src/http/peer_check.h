#pragma once
// What the transport learns of the server's certificate while TLS is set up, so that a refused
// certificate is refused and worded as the service's other clients (Go programs) refuse and word it:
// the certificate must be issued for the host by its subject alternative names (never its common
// name alone), and the text names what failed first in their order: the certificate's dates, then
// its names, then its authority, then its key usage. What the TLS library offers for this is the
// platform's (peer_check_openssl.cpp where OpenSSL is linked in; peer_check_none.cpp where the
// machine's libcurl brings a TLS library of its own, whose texts then stand).
#include <memory>
#include <optional>
#include <string>

#include "http/curl_library.h"

namespace korvane::http {

struct PeerFacts;

class PeerCheck {
 public:
  PeerCheck();
  ~PeerCheck();
  PeerCheck(const PeerCheck&) = delete;
  PeerCheck& operator=(const PeerCheck&) = delete;

  // Sets the transfer up so that every TLS connection it makes is watched.
  void watch(CURL* handle, CheckedOptions& options);

  // True once TLS was set up on a connection (its TCP connection was made), even if it then failed.
  bool tlsStarted() const;

  // Why the TLS set-up of the last connection failed, in the words of a Go client, when it was for
  // the server's certificate or for a server that answered in plain HTTP; none otherwise, or when
  // nothing is known of it.
  std::optional<std::string> refusal() const;

 private:
  std::unique_ptr<PeerFacts> facts_;
};

}  // namespace korvane::http
