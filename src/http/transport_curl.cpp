// The libcurl driver of the transport (transport.h): the library sets up the connection, speaks HTTP
// and follows redirects; what it receives goes to the answer's reading (answer_reader.h).
#include <cstdlib>

#include "http/answer_reader.h"
#include "http/curl_failure.h"
#include "http/curl_library.h"
#include "http/peer_check.h"
#include "http/transport.h"
#include "http/trust_store.h"
#include "text/ascii.h"

namespace korvane::http {
namespace {

// A line the library hands to a callback, without its line break.
std::string_view withoutLineBreak(const char* data, std::size_t n) {
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The callbacks return what the reading says: a count other than n stops the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* reader = static_cast<AnswerReader*>(user);
  const std::size_t n = size * count;
  const std::string_view line = withoutLineBreak(data, n);
  const bool go = line.rfind("HTTP/", 0) == 0 ? reader->statusLine(line)
                  : line.empty()              ? reader->headersEnd()
                                              : reader->headerLine(line);
  return go ? n : 0;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t n = size * count;
  return static_cast<AnswerReader*>(user)->body(std::string_view(data, n)) ? n : 0;
}

int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  // The library ignores what this returns: a failure is acted on by the next header or body call.
  if (type == CURLINFO_HEADER_OUT)
    static_cast<AnswerReader*>(user)->requestSent(std::string_view(data, size));
  return 0;
}

bool isHttps(std::string_view url) {
  return text::startsWithIgnoringCase(url, "https:");
}

const char* envOrNull(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// What the library reports of a failed transfer, for its words as the service's other clients give them.
CurlFailure failureOf(CURLcode rc, const char* errbuf, const CurlApi& c, CURL* h, std::string url,
                      const PeerCheck& peer) {
  CurlFailure f;
  f.code = rc;
  f.libraryText = errbuf[0] != '\0' ? errbuf : c.easy_strerror(rc);
  f.url = std::move(url);
  char* ip = nullptr;
  if (c.easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr) f.remoteIp = ip;
  c.easy_getinfo(h, CURLINFO_PRIMARY_PORT, &f.remotePort);
  ip = nullptr;
  if (c.easy_getinfo(h, CURLINFO_LOCAL_IP, &ip) == CURLE_OK && ip != nullptr) f.localIp = ip;
  c.easy_getinfo(h, CURLINFO_LOCAL_PORT, &f.localPort);
  c.easy_getinfo(h, CURLINFO_OS_ERRNO, &f.osErrno);
  curl_off_t connect = 0, secured = 0;
  c.easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect);
  c.easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &secured);
  // libcurl counts the connection as made once TLS is up too: a TLS set-up that began tells that
  // the TCP connection was made.
  f.connected = connect > 0 || peer.tlsStarted();
  f.secured = secured > 0;
  f.certificateRefusal = peer.refusal();
  return f;
}

// What the library's result code says of how the transfer ended.
TransferEnd transferEnd(CURLcode rc, const char* errbuf, const CurlApi& c, CURL* h, const Request& request,
                        std::string lastUrl, const PeerCheck& peer) {
  using Kind = TransferEnd::Kind;
  TransferEnd end;
  end.lastUrl = std::move(lastUrl);
  switch (rc) {
    case CURLE_OK:
      end.kind = Kind::Complete;
      break;
    case CURLE_PARTIAL_FILE:
      end.kind = Kind::ClosedEarly;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      end.kind = Kind::TooManyRedirects;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      end.kind = isHttps(request.Url) && !isHttps(end.lastUrl) ? Kind::LeftHttps : Kind::Failed;
      break;
    default:
      end.kind = Kind::Failed;
  }
  if (end.kind == Kind::Failed || end.kind == Kind::ClosedEarly) {
    end.detail = failureText(failureOf(rc, errbuf, c, h, end.lastUrl, peer));
  }
  return end;
}

}  // namespace

std::optional<std::string> checkUrl(std::string_view url) {
  const CurlLibrary& l = curl();
  if (!l.error.empty()) {
    return std::nullopt;  // reported by send as a transport failure
  }
  CURLU* u = l.api.url();
  if (u == nullptr) {
    return "parse \"" + std::string(url) + "\": out of memory";
  }
  const std::string text(url);
  const CURLUcode rc = l.api.url_set(u, CURLUPART_URL, text.c_str(), 0);
  l.api.url_cleanup(u);
  if (rc != CURLUE_OK) {
    return "parse \"" + text + "\": " + l.api.url_strerror(rc);
  }
  return std::nullopt;
}

TransportResult send(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
                     const BodySink* sink) {
  return sendWithSetupLimit(request, onRequestHeaders, limits, sink, SetupLimit{});
}

TransportResult sendWithSetupLimit(const Request& request, const RequestHeadersHook& onRequestHeaders,
                                   BodyLimits limits, const BodySink* sink, SetupLimit setup) {
  AnswerReader reader(request, onRequestHeaders, limits, sink);
  const auto failed = [&](std::string detail) {
    return reader.finish({TransferEnd::Kind::Failed, std::move(detail), ""});
  };
  const CurlLibrary& l = curl();
  if (!l.error.empty()) return failed(l.error);
  const CurlApi& c = l.api;
  CURL* h = c.easy_init();
  if (h == nullptr) return failed("the HTTP client could not be created");

  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const auto& line : requestHeaderLines(request)) headers = c.slist_append(headers, line.c_str());
  // Headers the library would add on its own for a body, which requests never carry.
  if (!request.Header.Has("Content-Type")) {
    headers = c.slist_append(headers, "Content-Type:");
  }
  headers = c.slist_append(headers, "Expect:");

  // Every setting is checked: a transfer without one of its restrictions is not sent.
  CheckedOptions o(c.easy_setopt, c.easy_strerror, h);
#define KORVANE_SET(option, value) o.set(option, #option, value)
  KORVANE_SET(CURLOPT_URL, request.Url.c_str());
  KORVANE_SET(CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  if (request.Body || request.Method == "POST" || request.Method == "PUT") {
    const std::string& body = request.Body ? *request.Body : std::string();
    KORVANE_SET(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    KORVANE_SET(CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (request.Method == "HEAD") {
    KORVANE_SET(CURLOPT_NOBODY, 1L);
  }
  KORVANE_SET(CURLOPT_HTTPHEADER, headers);
  KORVANE_SET(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // A redirect never leaves HTTPS once the request started there: the token and the bodies would
  // travel in clear.
  restrictProtocols(o, l, isHttps(request.Url));
  KORVANE_SET(CURLOPT_FOLLOWLOCATION, 1L);
  // Ten requests at most, as the service's other clients: the tenth answer that redirects again
  // ends the transfer.
  KORVANE_SET(CURLOPT_MAXREDIRS, 9L);
  KORVANE_SET(CURLOPT_UNRESTRICTED_AUTH, 0L);
  KORVANE_SET(CURLOPT_PATH_AS_IS, 1L);  // the path goes out as built, never rewritten
  KORVANE_SET(CURLOPT_CONNECTTIMEOUT_MS,
              static_cast<long>(setup.milliseconds));  // TCP and TLS set-up together
  KORVANE_SET(CURLOPT_TIMEOUT, 0L);
  KORVANE_SET(CURLOPT_TCP_KEEPALIVE, 1L);
  KORVANE_SET(CURLOPT_TCP_KEEPIDLE, 30L);
  KORVANE_SET(CURLOPT_TCP_KEEPINTVL, 30L);
  KORVANE_SET(CURLOPT_NOSIGNAL, 1L);
  // Straight to the service: proxy settings in the environment are not consulted.
  KORVANE_SET(CURLOPT_PROXY, "");
  KORVANE_SET(CURLOPT_NOPROXY, "*");
  // The answer's reading undoes the content encoding; the library passes the bytes on as they came.
  KORVANE_SET(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  KORVANE_SET(CURLOPT_SSL_VERIFYPEER, 1L);
  KORVANE_SET(CURLOPT_SSL_VERIFYHOST, 2L);
  KORVANE_SET(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  const TrustStore trust = findTrustStore("", envOrNull("SSL_CERT_FILE"), envOrNull("SSL_CERT_DIR"));
  if (trust.bundleFile || trust.folder) {
    KORVANE_SET(CURLOPT_CAINFO, trust.bundleFile ? trust.bundleFile->c_str() : nullptr);
    if (trust.folder) {
      KORVANE_SET(CURLOPT_CAPATH, trust.folder->c_str());
    }
  }
  PeerCheck peer;
  peer.watch(h, o);
  KORVANE_SET(CURLOPT_ERRORBUFFER, static_cast<char*>(errbuf));
  KORVANE_SET(CURLOPT_WRITEFUNCTION, &onBody);
  KORVANE_SET(CURLOPT_WRITEDATA, static_cast<void*>(&reader));
  KORVANE_SET(CURLOPT_HEADERFUNCTION, &onHeader);
  KORVANE_SET(CURLOPT_HEADERDATA, static_cast<void*>(&reader));
  if (onRequestHeaders) {
    KORVANE_SET(CURLOPT_DEBUGFUNCTION, &onDebug);
    KORVANE_SET(CURLOPT_DEBUGDATA, static_cast<void*>(&reader));
    KORVANE_SET(CURLOPT_VERBOSE, 1L);
  }
#undef KORVANE_SET
  if (o.failure()) {
    c.easy_cleanup(h);
    c.slist_free_all(headers);
    return failed(*o.failure());
  }

  const CURLcode rc = c.easy_perform(h);
  char* effectiveUrl = nullptr;
  c.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  TransferEnd end =
      transferEnd(rc, errbuf, c, h, request, effectiveUrl != nullptr ? effectiveUrl : request.Url, peer);
  c.easy_cleanup(h);
  c.slist_free_all(headers);
  return reader.finish(end);
}

}  // namespace korvane::http
