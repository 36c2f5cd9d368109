#pragma once
// Why a TLS set-up that WinHTTP refused failed, in a Go client's words. WinHTTP tells only that the
// set-up failed, and on some systems keeps nothing of the certificate it refused; so a second
// connection to the same host and port goes through the TLS handshake alone, with Schannel, and ends
// there: it writes no HTTP byte, so no request, path or token ever reaches a server that was refused.
// Its time is bounded by the set-up limit.
#include <string>

namespace korvane::http {

// The reason, e.g. "x509: certificate signed by unknown authority" or "tls: first record does not
// look like a TLS handshake"; "" when the second handshake shows nothing wrong (the server's
// certificate is valid for host) or fails for a reason of its own. host: a name, or an address
// without brackets.
std::string tlsFailureText(const std::wstring& host, unsigned short port, unsigned long limitMilliseconds);

}  // namespace korvane::http
