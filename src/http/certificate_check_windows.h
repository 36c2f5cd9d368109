#pragma once
// Why a server's certificate is refused, checked as a Go client on Windows checks it (the chain to a
// root of the Windows store, then the policy for a server of that name) and worded as it words it.
// winsock2.h before windows.h, and windows.h before the headers that build on it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <wincrypt.h>

#include <string>

namespace korvane::http {

// The text of the refusal ("x509: certificate signed by unknown authority", ...), or "" when the
// certificate is valid for host (a name, or an address without brackets).
std::string refusedCertificateText(PCCERT_CONTEXT cert, const std::wstring& host);

}  // namespace korvane::http
