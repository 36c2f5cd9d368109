// The WinHTTP driver of the transport (transport.h), WinHTTP being part of every Windows, with TLS
// verified against the Windows certificate store. WinHTTP sets up the connection and speaks HTTP;
// what it receives goes to the answer's reading (answer_reader.h), which undoes gzip and applies the
// limits as on every platform. Redirects are followed here, and failures worded as a Go client on
// Windows words them.
//
// A refused certificate fails closed: WinHTTP's own checks stay on for every request, so nothing of a
// request is written to a server whose certificate WinHTTP refuses. Only the wording of the refusal
// needs the certificate, and WinHTTP does not always keep it after a failed handshake: it is then
// fetched by a handshake alone (tls_probe_windows.h), which writes no HTTP byte. Checking the
// certificate ourselves in a status callback with WinHTTP's checks off would send the request
// whenever that callback is not delivered.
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
#include "http/certificate_check_windows.h"
#include "http/ip_address.h"
#include "http/tls_probe_windows.h"
#include "http/transport.h"
#include "text/ascii.h"
#include "text/utf16.h"

namespace korvane::http {
namespace {

// Go's client makes at most this many requests for one call: the answer to the last one that is a
// redirect ends the call.
constexpr int kMaxRequests = 10;

struct HandleCloser {
  void operator()(void* h) const {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The parts of a URL WinHTTP needs, and the origin a redirect is compared by. The host has no
// brackets: an IPv6 address is "::1".
struct Target {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
  std::string hostText() const { return text::fromUtf16(host); }
  // The host as it stands in a URL or a Host header: an IPv6 address in brackets.
  std::string shownHost() const {
    const std::string h = hostText();
    return h.find(':') != std::string::npos ? "[" + h + "]" : h;
  }
  std::string origin() const {
    return (https ? "https://" : "http://") + shownHost() + ":" + std::to_string(port);
  }
  // The Host header as the other platforms send it: the port only when it is not the scheme's own.
  std::string hostHeader() const {
    return port == (https ? 443 : 80) ? shownHost() : shownHost() + ":" + std::to_string(port);
  }
  std::string hostAndPort() const { return joinHostPort(hostText(), std::to_string(port)); }
};

// The scheme of a URL in lower case ("" when it has none): letters, digits, "+", "-" and "." after a
// letter, then ":".
std::string schemeOf(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return "";
  }
  return text::asciiLower(url.substr(0, colon));
}

// A URL of http or https split into its parts; none when it is not one, or its port is not a number.
std::optional<Target> crack(std::string_view url) {
  const std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view path = rest.substr(authorityEnd);
  path = path.substr(0, std::min(path.find('#'), path.size()));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  Target t;
  t.https = scheme == "https";
  t.host = text::toUtf16(host);
  t.port = t.https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (!port.empty()) {
    unsigned long number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9' || number > 65535) return std::nullopt;
      number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number == 0 || number > 65535) return std::nullopt;
    t.port = static_cast<INTERNET_PORT>(number);
  }
  t.pathAndQuery = text::toUtf16(path);
  if (t.pathAndQuery.empty() || t.pathAndQuery.front() != L'/') t.pathAndQuery.insert(0, L"/");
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

// The address a Go client names for a host: an IPv6 address in brackets, then the port.
std::string addressAndPort(const std::wstring& address, INTERNET_PORT port) {
  return joinHostPort(text::fromUtf16(address), std::to_string(port));
}

bool isAddress(const std::wstring& host) {
  return ipAddressBytes(text::fromUtf16(host)).has_value();
}

// How far WinHTTP got with a request, told by its status callback: which failure a time-out is, and
// the address it dialled.
struct Progress {
  bool resolved = false;
  bool connected = false;
  bool sending = false;  // the connection is set up (the TLS handshake done) and the request goes out
  std::wstring address;  // the address dialled
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  auto* progress = reinterpret_cast<Progress*>(context);
  if (progress == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_NAME_RESOLVED:
      progress->resolved = true;
      break;
    case WINHTTP_CALLBACK_STATUS_CONNECTING_TO_SERVER:
      progress->resolved = true;
      if (info != nullptr)
        progress->address.assign(static_cast<const wchar_t*>(info),
                                 wcsnlen(static_cast<const wchar_t*>(info), 64));
      break;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER:
      progress->connected = true;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      progress->connected = progress->sending = true;
      break;
    default:
      break;
  }
}

// The address a Go client dials for the target: WinHTTP's own when its callback named it, else the
// first one the name resolves to.
std::string dialledAddress(const Target& target, const Progress& progress) {
  if (!progress.address.empty()) return addressAndPort(progress.address, target.port);
  if (isAddress(target.host)) return target.hostAndPort();
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  std::string text = target.hostAndPort();
  if (GetAddrInfoW(target.host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
    wchar_t address[64] = {};
    DWORD size = static_cast<DWORD>(std::size(address));
    if (WSAAddressToStringW(found->ai_addr, static_cast<DWORD>(found->ai_addrlen), nullptr, address, &size) ==
        0)
      text = addressAndPort(address, target.port);
  }
  if (found != nullptr) FreeAddrInfoW(found);
  return text;
}

// Why the name does not resolve, as a Go client on Windows words it.
std::string lookupFailure(const Target& target) {
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int code = GetAddrInfoW(target.host.c_str(), nullptr, &hints, &found);
  if (found != nullptr) FreeAddrInfoW(found);
  const std::string reason = code == 0 || code == WSAHOST_NOT_FOUND
                                 ? "no such host"
                                 : "getaddrinfow: " + errors::systemErrorText(code);
  return "dial tcp: lookup " + target.hostText() + ": " + reason;
}

// WinHTTP's own text for one of its codes, with a Go client's choice of language: English, then the
// language FormatMessage finds for the thread (a Windows without English texts), then the number.
std::string winhttpText(DWORD code) {
  const HMODULE module = GetModuleHandleW(L"winhttp.dll");
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    wchar_t buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, code,
                             language, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r')) --n;
    if (n > 0) return text::fromUtf16(std::wstring_view(buffer, n));
  }
  return errors::systemErrorText(static_cast<int>(code));
}

bool isSecureFailure(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return true;
    default:
      return false;
  }
}

// Why WinHTTP refused the server's TLS set-up: from the certificate the failed request kept, where
// WinHTTP keeps it, else from a handshake alone with the server.
std::string secureFailure(DWORD code, HINTERNET request, const Target& target, SetupLimit setup) {
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  std::string text;
  if (request != nullptr && WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) &&
      cert != nullptr) {
    text = refusedCertificateText(cert, target.host);
    CertFreeCertificateContext(cert);
  }
  if (text.empty()) text = tlsFailureText(target.host, target.port, setup.milliseconds);
  return text.empty() ? winhttpText(code) : text;
}

// The text a Go client gives for a WinHTTP failure, after the operation and the URL.
std::string failureText(DWORD code, const Target& target, const Progress& progress, HINTERNET request,
                        SetupLimit setup) {
  if (isSecureFailure(code)) return secureFailure(code, request, target, setup);
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "dial tcp " + dialledAddress(target, progress) +
             ": connectex: " + errors::systemErrorText(WSAECONNREFUSED);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return lookupFailure(target);
    case ERROR_WINHTTP_TIMEOUT:
      if (!progress.resolved && !progress.connected && !isAddress(target.host))
        return "dial tcp: lookup " + target.hostText() + ": i/o timeout";
      if (!progress.connected) return "dial tcp " + dialledAddress(target, progress) + ": i/o timeout";
      if (target.https && !progress.sending) return "net/http: TLS handshake timeout";
      return winhttpText(code);
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "EOF";
    default:
      return winhttpText(code);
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

// The session's and the request's limits: each step of the set-up (name lookup, TCP connection, TLS
// handshake, the request written) within the set-up limit.
void limitSetup(HINTERNET handle, SetupLimit setup) {
  const int ms = static_cast<int>(setup.milliseconds);
  WinHttpSetTimeouts(handle, ms, ms, ms, ms);
  DWORD response = setup.milliseconds;
  WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response);
}

// Once the request is out, the answer may take as long as it takes: no overall limit.
void liftLimits(HINTERNET request) {
  DWORD none = 0;
  WinHttpSetOption(request, WINHTTP_OPTION_SEND_TIMEOUT, &none, sizeof none);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &none, sizeof none);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &none, sizeof none);
}

// TCP keep-alive every 30 s, where the system lets WinHTTP set it (Windows 10 2004 and later; the
// option's number, which older headers lack). Elsewhere the system's own keep-alive applies.
void keepAlive(HINTERNET session) {
  constexpr DWORD kTcpKeepAliveOption = 152;
  struct {
    ULONG onoff;
    ULONG keepalivetime;
    ULONG keepaliveinterval;
  } every30s{1, 30'000, 30'000};
  WinHttpSetOption(session, kTcpKeepAliveOption, &every30s, sizeof every30s);
}

}  // namespace

std::optional<std::string> checkUrl(std::string_view url) {
  // Any scheme is a URL; send refuses the ones it does not speak, after the command's first line.
  if (!schemeOf(url).empty()) return std::nullopt;
  const std::string text(url);
  return "parse \"" + text + "\": missing protocol scheme";
}

TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
                     const BodySink* sink) {
  return sendWithSetupLimit(request, onRequestHeaders, limits, sink, SetupLimit{});
}

TransportResult sendWithSetupLimit(const Request& request, const RequestHeadersHook& onRequestHeaders,
                                   BodyLimits limits, const BodySink* sink, SetupLimit setup) {
  using Kind = TransferEnd::Kind;
  AnswerReader reader(request, onRequestHeaders, limits, sink);
  std::string url = request.Url;
  const auto end = [&](Kind kind, std::string detail = "") {
    return reader.finish({kind, std::move(detail), url});
  };
  const auto unsupported = [&]() {
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") return end(Kind::Failed, "invalid host or port");
    return end(Kind::Failed, "unsupported protocol scheme \"" + scheme + "\"");
  };

  // No proxy: neither the environment's proxy settings nor the system's are consulted.
  const Handle session(
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return end(Kind::Failed, winhttpText(GetLastError()));
  limitSetup(session.get(), setup);
  keepAlive(session.get());
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a Windows without TLS 1.3
    WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }

  std::string method = request.Method;
  std::optional<std::string> body = request.Body;
  const std::vector<std::string> lines = requestHeaderLines(request);
  const auto firstTarget = crack(url);
  bool sendAuthorization = true;
  for (int requests = 1;; ++requests) {
    const auto target = crack(url);
    if (!target) return unsupported();
    Progress progress;
    const Handle connection(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection) return end(Kind::Failed, failureText(GetLastError(), *target, progress, nullptr, setup));
    const std::wstring verb = text::toUtf16(method);
    const Handle handle(WinHttpOpenRequest(connection.get(), verb.c_str(), target->pathAndQuery.c_str(),
                                           nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           target->https ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return end(Kind::Failed, failureText(GetLastError(), *target, progress, nullptr, setup));
    HINTERNET h = handle.get();
    // Redirects are followed and encodings undone here; no cookies, and no credentials of the user's
    // Windows session go to the service. Every exchange has a connection of its own, so none is kept
    // alive, and WinHTTP adds no Connection header of its own.
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION |
                     WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    limitSetup(h, setup);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&progress);
    WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    WinHttpSetStatusCallback(h, onStatus,
                             WINHTTP_CALLBACK_FLAG_RESOLVE_NAME | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER |
                                 WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                             0);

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
      return end(Kind::Failed, failureText(code, *target, progress, h, setup));
    }
    progress.connected = progress.sending = true;
    WinHttpSetStatusCallback(h, nullptr, 0, 0);
    liftLimits(h);
    const std::wstring sent =
        queryHeaders(h, WINHTTP_QUERY_RAW_HEADERS_CRLF | WINHTTP_QUERY_FLAG_REQUEST_HEADERS);
    if (!reader.requestSent(text::fromUtf16(sent))) return end(Kind::Failed);
    if (!WinHttpReceiveResponse(h, nullptr)) {
      const DWORD code = GetLastError();
      return end(Kind::Failed, failureText(code, *target, progress, h, setup));
    }
    int status = 0;
    std::optional<std::string> location;
    if (!feedAnswer(h, reader, status, location)) return end(Kind::Failed);

    if (isRedirect(status) && location) {
      // The error names the address as the answer gave it.
      if (requests == kMaxRequests) {
        url = *location;
        return end(Kind::TooManyRedirects);
      }
      const std::string next = resolveLocation(url, *location);
      const auto nextTarget = crack(next);
      url = next;
      if (!nextTarget) return unsupported();
      // A redirect never leaves HTTPS once the request started there: the token and the bodies would
      // travel in clear.
      if (firstTarget && firstTarget->https && !nextTarget->https) return end(Kind::LeftHttps);
      // The token goes only to where the request started (scheme, host and port).
      sendAuthorization = sendAuthorization && firstTarget && nextTarget->origin() == firstTarget->origin();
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
                   : end(Kind::Failed, failureText(code, *target, progress, nullptr, setup));
      }
      if (available == 0) break;
      chunk.resize(std::max<DWORD>(available, 64 * 1024));
      DWORD read = 0;
      if (!WinHttpReadData(h, chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
        const DWORD code = GetLastError();
        return code == ERROR_WINHTTP_CONNECTION_ERROR
                   ? end(Kind::ClosedEarly)
                   : end(Kind::Failed, failureText(code, *target, progress, nullptr, setup));
      }
      if (read == 0) break;
      if (!reader.body(std::string_view(chunk.data(), read))) return end(Kind::Failed);
    }
    return end(Kind::Complete);
  }
}

}  // namespace korvane::http
