// Where the machine's libcurl brings its own TLS library, the transport has no hook into it: the
// library checks the certificate and its texts stand.
#include "http/peer_check.h"

namespace korvane::http {

struct PeerFacts {};

PeerCheck::PeerCheck() = default;
PeerCheck::~PeerCheck() = default;

void PeerCheck::watch(CURL*, CheckedOptions&) {}

bool PeerCheck::tlsStarted() const {
  return false;
}

std::optional<std::string> PeerCheck::refusal() const {
  return std::nullopt;
}

}  // namespace korvane::http
