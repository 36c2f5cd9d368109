// The WinHTTP driver of the transport (transport.h), WinHTTP being part of every Windows, with TLS
// verified against the Windows certificate store. WinHTTP sets up the connection and speaks HTTP;
// what it receives goes to the answer's reading (answer_reader.h), which undoes gzip and applies the
// limits as on every platform. Redirects are followed here, and failures worded as a Go client on
// Windows words them.
// winsock2.h before windows.h, and windows.h before the headers that build on it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "errors/system_error.h"
#include "http/answer_reader.h"
#include "http/transport.h"
#include "text/ascii.h"
#include "text/utf16.h"

namespace korvane::http {
namespace {

constexpr int kMaxRedirects = 10;
constexpr DWORD kConnectMilliseconds = 60'000;  // TCP and TLS set-up together

struct HandleCloser {
  void operator()(void* h) const {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The parts of a URL WinHTTP needs, and the origin a redirect is compared by.
struct Target {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
  std::string origin() const {
    return (https ? "https://" : "http://") + text::fromUtf16(host) + ":" + std::to_string(port);
  }
  // The Host header as the other platforms send it: the port only when it is not the scheme's own.
  std::string hostHeader() const {
    const std::string h = text::fromUtf16(host);
    const std::string shown = h.find(':') != std::string::npos ? "[" + h + "]" : h;
    return port == (https ? 443 : 80) ? shown : shown + ":" + std::to_string(port);
  }
  std::string hostAndPort() const {
    const std::string h = text::fromUtf16(host);
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + std::to_string(port);
  }
};

std::optional<Target> crack(std::string_view url) {
  const std::wstring wide = text::toUtf16(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  Target t;
  t.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t.port = parts.nPort;
  t.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  t.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (t.pathAndQuery.empty()) t.pathAndQuery = L"/";
  return t;
}

// The address a redirect names, resolved against the URL it came from.
std::string resolveLocation(std::string_view base, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  const auto schemeEnd = base.find("://");
  const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const std::size_t pathStart = std::min(base.find('/', hostStart), base.size());
  if (location.substr(0, 2) == "//")
    return std::string(base.substr(0, schemeEnd + 1)) + std::string(location);
  if (!location.empty() && location.front() == '/')
    return std::string(base.substr(0, pathStart)) + std::string(location);
  std::string_view path = base.substr(pathStart);
  path = path.substr(0, std::min(path.find('?'), path.size()));
  const auto slash = path.rfind('/');
  return std::string(base.substr(0, pathStart)) +
         std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + std::string(location);
}

std::wstring queryHeaders(HINTERNET request, DWORD level) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, block.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  block.resize(size / sizeof(wchar_t));
  return block;
}

std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// The subject alternative names of a certificate, which a name that does not match is reported with.
struct CertificateNames {
  bool present = false;  // the certificate has the extension at all
  std::vector<std::string> dns;
  std::vector<std::string> addresses;
};

std::string addressText(const CRYPT_DATA_BLOB& blob) {
  wchar_t text[64] = {};
  if (blob.cbData == 4) {
    InetNtopW(AF_INET, blob.pbData, text, std::size(text));
  } else if (blob.cbData == 16) {
    InetNtopW(AF_INET6, blob.pbData, text, std::size(text));
  }
  return text::fromUtf16(text);
}

CertificateNames namesOf(PCCERT_CONTEXT cert) {
  CertificateNames names;
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
  CERT_ALT_NAME_INFO* info = nullptr;
  DWORD size = 0;
  if (extension == nullptr ||
      !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
    return names;
  }
  names.present = true;
  for (DWORD i = 0; i < info->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
    if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME)
      names.dns.push_back(text::fromUtf16(entry.pwszDNSName));
    if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS)
      names.addresses.push_back(addressText(entry.IPAddress));
  }
  LocalFree(info);
  return names;
}

// A Go client's text for a certificate that is not for the host (a name or an address).
std::string nameMismatchText(const CertificateNames& names, const std::string& host) {
  if (!names.present) return "x509: certificate relies on legacy Common Name field, use SANs instead";
  const bool isAddress =
      host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
  if (isAddress && names.addresses.empty()) {
    return "x509: cannot validate certificate for " + host + " because it doesn't contain any IP SANs";
  }
  std::string valid;
  for (const auto& name : isAddress ? names.addresses : names.dns)
    valid += (valid.empty() ? "" : ", ") + name;
  if (valid.empty()) return "x509: certificate is not valid for any names, but wanted to match " + host;
  return "x509: certificate is valid for " + valid + ", not " + host;
}

constexpr const char* kUnknownAuthority = "x509: certificate signed by unknown authority";
constexpr const char* kExpired = "x509: certificate has expired or is not yet valid: ";

// Why the server's certificate is refused, checked as a Go client on Windows checks it (the chain to
// a root of the Windows store, then the policy for a server of that name), and worded as it words it.
std::string certificateFailure(PCCERT_CONTEXT cert, const std::wstring& host) {
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH),
                    const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO), const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = static_cast<DWORD>(std::size(usages));
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &chain)) {
    return kUnknownAuthority;
  }
  std::string text;
  const DWORD status = chain->TrustStatus.dwErrorStatus;
  if (status == CERT_TRUST_IS_NOT_TIME_VALID) {
    text = kExpired;
  } else if (status == CERT_TRUST_IS_NOT_VALID_FOR_USAGE) {
    text = "x509: certificate specifies an incompatible key usage";
  } else if (status != CERT_TRUST_NO_ERROR) {
    text = kUnknownAuthority;
  } else {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS verdict{};
    verdict.cbSize = sizeof verdict;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict)) {
      text = kUnknownAuthority;
    } else if (verdict.dwError == static_cast<DWORD>(CERT_E_EXPIRED)) {
      text = kExpired;
    } else if (verdict.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) {
      text = nameMismatchText(namesOf(cert), text::fromUtf16(host));
    } else {
      text = kUnknownAuthority;
    }
  }
  CertFreeCertificateChain(chain);
  return text;
}

// After a TLS set-up that WinHTTP refused: the server's certificate, fetched by a second set-up that
// checks nothing and sends only "HEAD /" (never the request, its path or the token), and the reason
// it is refused. WinHTTP tells only that the set-up failed, not why.
std::string probeCertificate(HINTERNET connection, const std::wstring& host) {
  const Handle probe(WinHttpOpenRequest(connection, L"HEAD", L"/", nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!probe) return kUnknownAuthority;
  DWORD ignore = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                 SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
  WinHttpSetOption(probe.get(), WINHTTP_OPTION_SECURITY_FLAGS, &ignore, sizeof ignore);
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
  WinHttpSetOption(probe.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
  if (!WinHttpSendRequest(probe.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    return "remote error: tls: handshake failure";  // no TLS set-up at all with this server
  }
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  if (!WinHttpQueryOption(probe.get(), WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || cert == nullptr) {
    return kUnknownAuthority;
  }
  std::string text = certificateFailure(cert, host);
  CertFreeCertificateContext(cert);
  return text;
}

// The text a Go client gives for a WinHTTP failure, after the operation and the URL; connection is
// the one a refused TLS set-up was made on.
std::string failureText(DWORD code, const Target& target, HINTERNET connection) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "dial tcp " + target.hostAndPort() + ": connectex: " + errors::systemErrorText(WSAECONNREFUSED);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "dial tcp: lookup " + text::fromUtf16(target.host) + ": no such host";
    case ERROR_WINHTTP_TIMEOUT:
      return "dial tcp " + target.hostAndPort() + ": i/o timeout";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "EOF";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return connection != nullptr ? probeCertificate(connection, target.host) : kUnknownAuthority;
    default: {
      // WinHTTP's own codes have their texts in winhttp.dll.
      wchar_t buffer[512];
      DWORD n =
          FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                         GetModuleHandleW(L"winhttp.dll"), code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                         buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
      while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r')) --n;
      if (n > 0) return text::fromUtf16(std::wstring_view(buffer, n));
      return errors::systemErrorText(static_cast<int>(code));
    }
  }
}

// The status and the header lines of the answer WinHTTP has received, fed to the reading.
bool feedAnswer(HINTERNET request, AnswerReader& reader, int& status, std::optional<std::string>& location) {
  const std::string block = text::fromUtf16(queryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
  std::size_t pos = 0;
  bool first = true;
  location.reset();
  while (pos < block.size()) {
    std::size_t end = block.find('\n', pos);
    if (end == std::string::npos) end = block.size();
    std::string_view line = std::string_view(block).substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (first) {
      first = false;
      if (!reader.statusLine(line)) return false;
    } else if (!line.empty()) {
      const auto colon = line.find(':');
      if (colon != std::string_view::npos && text::asciiLower(trimmed(line.substr(0, colon))) == "location") {
        location = trimmed(line.substr(colon + 1));
      }
      if (!reader.headerLine(line)) return false;
    }
  }
  DWORD code = 0;
  DWORD size = sizeof code;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
  status = static_cast<int>(code);
  return reader.headersEnd();
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::optional<std::string> checkUrl(std::string_view url) {
  if (crack(url)) return std::nullopt;
  const std::string text(url);
  return "parse \"" + text + "\": " + errors::systemErrorText(static_cast<int>(GetLastError()));
}

TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
                     const BodySink* sink) {
  using Kind = TransferEnd::Kind;
  AnswerReader reader(request, onRequestHeaders, limits, sink);
  std::string url = request.Url;
  const auto end = [&](Kind kind, std::string detail = "") {
    return reader.finish({kind, std::move(detail), url});
  };

  // No proxy: neither the environment's proxy settings nor the system's are consulted.
  const Handle session(
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return end(Kind::Failed, failureText(GetLastError(), Target{}, nullptr));
  WinHttpSetTimeouts(session.get(), 0, static_cast<int>(kConnectMilliseconds), 0, 0);
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000;  // TLS 1.2 and 1.3
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a Windows without TLS 1.3
    WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }

  std::string method = request.Method;
  std::optional<std::string> body = request.Body;
  const std::vector<std::string> lines = requestHeaderLines(request);
  const auto firstTarget = crack(url);
  bool sendAuthorization = true;
  for (int redirects = 0;; ++redirects) {
    const auto target = crack(url);
    if (!target) return end(Kind::Failed, "unsupported protocol scheme");
    const Handle connection(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection) return end(Kind::Failed, failureText(GetLastError(), *target, nullptr));
    const std::wstring verb = text::toUtf16(method);
    const Handle handle(WinHttpOpenRequest(connection.get(), verb.c_str(), target->pathAndQuery.c_str(),
                                           nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           target->https ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return end(Kind::Failed, failureText(GetLastError(), *target, nullptr));
    HINTERNET h = handle.get();
    // Redirects are followed and encodings undone here; no cookies, and no credentials of the user's
    // Windows session go to the service. Every exchange has a connection of its own, so none is kept
    // alive, and WinHTTP adds no Connection header of its own.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION |
                     WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

    // The header lines in the order the other platforms send them, the host first.
    std::wstring headers = L"Host: " + text::toUtf16(target->hostHeader()) + L"\r\n";
    for (const auto& line : lines) {
      if (!sendAuthorization && text::startsWithIgnoringCase(line, "Authorization:")) continue;
      if (!body && text::startsWithIgnoringCase(line, "Content-Type:")) continue;
      headers += text::toUtf16(line) + L"\r\n";
    }
    WinHttpAddRequestHeaders(h, headers.c_str(), static_cast<DWORD>(headers.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    const bool withBody = body.has_value() || method == "POST" || method == "PUT";
    const std::string& bodyText = body ? *body : std::string();
    const auto bodySize = static_cast<DWORD>(withBody ? bodyText.size() : 0);
    if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            withBody ? const_cast<char*>(bodyText.data()) : WINHTTP_NO_REQUEST_DATA, bodySize,
                            bodySize, 0)) {
      const DWORD code = GetLastError();
      return end(Kind::Failed, failureText(code, *target, connection.get()));
    }
    const std::wstring sent =
        queryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF | WINHTTP_QUERY_FLAG_REQUEST_HEADERS);
    if (!reader.requestSent(text::fromUtf16(sent))) return end(Kind::Failed);
    if (!WinHttpReceiveResponse(h, nullptr)) {
      const DWORD code = GetLastError();
      return end(Kind::Failed, failureText(code, *target, connection.get()));
    }
    int status = 0;
    std::optional<std::string> location;
    if (!feedAnswer(h, reader, status, location)) return end(Kind::Failed);

    if (isRedirect(status) && location) {
      const std::string next = resolveLocation(url, *location);
      if (redirects == kMaxRedirects) return end(Kind::TooManyRedirects);
      const auto nextTarget = crack(next);
      url = next;
      // A redirect never leaves HTTPS once the request started there: the token and the bodies would
      // travel in clear.
      if (firstTarget && firstTarget->https && nextTarget && !nextTarget->https) return end(Kind::LeftHttps);
      // The token goes only to where the request started (scheme, host and port).
      sendAuthorization =
          sendAuthorization && firstTarget && nextTarget && nextTarget->origin() == firstTarget->origin();
      if ((status == 301 || status == 302 || status == 303) && method != "GET" && method != "HEAD") {
        method = "GET";
        body.reset();
      }
      continue;
    }

    // The body as it arrives, chunks already joined by WinHTTP.
    std::string chunk;
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(h, &available)) {
        const DWORD code = GetLastError();
        return code == ERROR_WINHTTP_CONNECTION_ERROR || code == ERROR_WINHTTP_INVALID_SERVER_RESPONSE
                   ? end(Kind::ClosedEarly)
                   : end(Kind::Failed, failureText(code, *target, nullptr));
      }
      if (available == 0) break;
      chunk.resize(std::max<DWORD>(available, 64 * 1024));
      DWORD read = 0;
      if (!WinHttpReadData(h, chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
        const DWORD code = GetLastError();
        return code == ERROR_WINHTTP_CONNECTION_ERROR
                   ? end(Kind::ClosedEarly)
                   : end(Kind::Failed, failureText(code, *target, nullptr));
      }
      if (read == 0) break;
      if (!reader.body(std::string_view(chunk.data(), read))) return end(Kind::Failed);
    }
    return end(Kind::Complete);
  }
}

}  // namespace korvane::http
