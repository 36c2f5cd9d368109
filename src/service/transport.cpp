#include "service/transport.h"

#include <cstdlib>
#include <exception>
#include <new>

#include <simdjson.h>

#include <charconv>

#include "service/curl_library.h"
#include "service/trust_store.h"
#include "text/ascii.h"

namespace korvane::service {
namespace {

// State shared with the callbacks of one transfer.
struct Transfer {
  const RequestHeadersHook* onRequestHeaders = nullptr;
  bool requestShown = false;
  BodyLimits limits{0, 0};
  bool bodyStarted = false;  // the limit of this response is chosen, its room reserved
  std::size_t maxBodyBytes = 0;
  bool dropExcess = false;  // an error answer: what is past the limit is counted, not kept
  std::size_t bodyLeftOut = 0;
  bool bodyTooLarge = false;
  const BodySink* sink = nullptr;  // where a success body goes instead of body
  bool streaming = false;          // this response's body goes to sink
  std::size_t bodyBytes = 0;       // received of this response's body (kept, streamed or dropped)
  std::string statusLine;
  std::vector<std::string> headerLines;
  bool headerBlockDone = false;
  std::string body;
  // Set when a callback failed (out of memory, or the trace hook threw): the transfer is abandoned at
  // the next chance and the failure reported instead of a response.
  bool callbackFailed = false;
  std::string callbackError;  // what failed; empty when even that could not be recorded
};

// Exceptions must not unwind through the HTTP library's C frames: each callback runs its work
// through this, which turns an exception into the transfer's error.
// Keeps the first failure; recording it must not throw in turn.
void recordFailure(Transfer* t, const char* what) noexcept {
  if (t->callbackFailed) return;
  t->callbackFailed = true;
  try {
    t->callbackError = what;
  } catch (...) {
  }
}

template <class Work>
bool guarded(Transfer* t, Work&& work) noexcept {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    recordFailure(t, "out of memory");
  } catch (const std::exception& e) {
    recordFailure(t, e.what());
  } catch (...) {
    recordFailure(t, "unexpected failure");
  }
  return false;
}

// The value of the last header line named name (compared without regard to case), if any.
std::optional<std::string_view> headerValue(const Transfer& t, std::string_view name) {
  std::optional<std::string_view> found;
  for (const auto& line : t.headerLines) {
    const std::string_view text = line;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < colon && same; ++i) {
      same = (text[i] | 0x20) == (name[i] | 0x20);
    }
    if (!same) continue;
    std::string_view value = text.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    found = value;
  }
  return found;
}

// At the first bytes of a body: its limit follows from the status; an uncompressed body gets its
// room at once, so it is written once and the parser's padding needs no copy.
void startBody(Transfer* t) {
  t->bodyStarted = true;
  int status = 0;
  if (const auto space = t->statusLine.find(' '); space != std::string::npos) {
    std::from_chars(t->statusLine.data() + space + 1, t->statusLine.data() + t->statusLine.size(), status);
  }
  t->dropExcess = status >= 400;
  t->maxBodyBytes = t->dropExcess ? t->limits.error : t->limits.success;
  t->streaming = !t->dropExcess && t->sink != nullptr && *t->sink;
  const auto encoding = headerValue(*t, "content-encoding");
  if (encoding && !encoding->empty() && *encoding != "identity") return;
  std::uint64_t length = 0;
  const auto declared = headerValue(*t, "content-length");
  if (!declared ||
      std::from_chars(declared->data(), declared->data() + declared->size(), length).ec != std::errc{}) {
    return;
  }
  if (length > t->maxBodyBytes && !t->dropExcess) {
    t->bodyTooLarge = true;  // refused before any of it is received
    return;
  }
  if (t->streaming) return;
  t->body.reserve(std::min<std::uint64_t>(length, t->maxBodyBytes) + simdjson::SIMDJSON_PADDING);
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->callbackFailed) return 0;  // ends the transfer with a write error
  if (!t->bodyStarted && !guarded(t, [&] { startBody(t); })) return 0;
  if (t->bodyTooLarge) return 0;
  std::size_t keep = n;
  if (t->bodyBytes + n > t->maxBodyBytes) {
    if (!t->dropExcess) {
      t->bodyTooLarge = true;
      return 0;
    }
    keep = t->maxBodyBytes - t->bodyBytes;
    t->bodyLeftOut += n - keep;
  }
  t->bodyBytes += keep;
  if (t->streaming) {
    return guarded(t, [&] { (*t->sink)(std::string_view(data, keep)); }) ? n : 0;
  }
  return guarded(t, [&] { t->body.append(data, keep); }) ? n : 0;
}

void readHeaderLine(Transfer* t, char* data, std::size_t n) {
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after an interim 100 or a redirect): only the last one counts. The library
    // passes on no body of a response it follows, so none has been streamed; should one have been,
    // its reader cannot take it back, and the transfer is abandoned.
    if (t->streaming && t->bodyBytes > 0) {
      recordFailure(t, "a second response followed a body already read");
      return;
    }
    t->statusLine.assign(line);
    t->headerLines.clear();
    t->headerBlockDone = false;
    t->body.clear();
    t->bodyStarted = false;
    t->streaming = false;
    t->bodyBytes = 0;
    t->bodyLeftOut = 0;
  } else if (line.empty()) {
    t->headerBlockDone = true;
  } else if ((line.front() == ' ' || line.front() == '\t') && !t->headerLines.empty()) {
    t->headerLines.back() += ' ';
    t->headerLines.back() += line.substr(line.find_first_not_of(" \t"));
  } else {
    t->headerLines.emplace_back(line);
  }
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->callbackFailed) return 0;
  return guarded(t, [&] { readHeaderLine(t, data, n); }) && !t->callbackFailed ? n : 0;
}

int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (type == CURLINFO_HEADER_OUT && !t->requestShown && t->onRequestHeaders != nullptr &&
      *t->onRequestHeaders) {
    t->requestShown = true;
    // The library ignores what this returns: a failure is acted on by the next header or body call.
    guarded(t, [&] { (*t->onRequestHeaders)(std::string_view(data, size)); });
  }
  return 0;
}

// "GET" -> "Get", the operation word of the client's error texts.
std::string operationWord(std::string_view method) {
  return method.empty() ? std::string() : method.front() + text::asciiLower(method.substr(1));
}

std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) {
    return "";
  }
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool isHttps(std::string_view url) {
  return text::startsWithIgnoringCase(url, "https:");
}

const char* envOrNull(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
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
  TransportResult result;
  const std::string failurePrefix = operationWord(request.Method) + " \"" + request.Url + "\": ";
  const CurlLibrary& l = curl();
  if (!l.error.empty()) {
    result.transportError = failurePrefix + l.error;
    return result;
  }
  const CurlApi& c = l.api;
  CURL* h = c.easy_init();
  if (h == nullptr) {
    result.transportError = failurePrefix + "the HTTP client could not be created";
    return result;
  }

  Transfer t;
  t.onRequestHeaders = &onRequestHeaders;
  t.limits = limits;
  t.sink = sink;
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  for (const auto& [name, values] : request.Header.entries()) {
    for (const auto& value : values) {
      headers = c.slist_append(headers, (name + ": " + value).c_str());
    }
  }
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
  KORVANE_SET(CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves HTTPS once the request started there: the token and the bodies would
  // travel in clear.
  KORVANE_SET(CURLOPT_REDIR_PROTOCOLS_STR, isHttps(request.Url) ? "https" : "http,https");
  KORVANE_SET(CURLOPT_FOLLOWLOCATION, 1L);
  KORVANE_SET(CURLOPT_MAXREDIRS, 10L);
  KORVANE_SET(CURLOPT_UNRESTRICTED_AUTH, 0L);
  KORVANE_SET(CURLOPT_PATH_AS_IS, 1L);       // the path goes out as built, never rewritten
  KORVANE_SET(CURLOPT_CONNECTTIMEOUT, 60L);  // TCP and TLS set-up together
  KORVANE_SET(CURLOPT_TIMEOUT, 0L);
  KORVANE_SET(CURLOPT_TCP_KEEPALIVE, 1L);
  KORVANE_SET(CURLOPT_TCP_KEEPIDLE, 30L);
  KORVANE_SET(CURLOPT_TCP_KEEPINTVL, 30L);
  KORVANE_SET(CURLOPT_NOSIGNAL, 1L);
  // Straight to the service: proxy settings in the environment are not consulted.
  KORVANE_SET(CURLOPT_PROXY, "");
  KORVANE_SET(CURLOPT_NOPROXY, "*");
  KORVANE_SET(CURLOPT_ACCEPT_ENCODING, "gzip");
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
  KORVANE_SET(CURLOPT_ERRORBUFFER, static_cast<char*>(errbuf));
  KORVANE_SET(CURLOPT_WRITEFUNCTION, &onBody);
  KORVANE_SET(CURLOPT_WRITEDATA, static_cast<void*>(&t));
  KORVANE_SET(CURLOPT_HEADERFUNCTION, &onHeader);
  KORVANE_SET(CURLOPT_HEADERDATA, static_cast<void*>(&t));
  if (onRequestHeaders) {
    KORVANE_SET(CURLOPT_DEBUGFUNCTION, &onDebug);
    KORVANE_SET(CURLOPT_DEBUGDATA, static_cast<void*>(&t));
    KORVANE_SET(CURLOPT_VERBOSE, 1L);
  }
#undef KORVANE_SET
  if (o.failure()) {
    c.easy_cleanup(h);
    c.slist_free_all(headers);
    result.transportError = failurePrefix + *o.failure();
    return result;
  }

  const CURLcode rc = c.easy_perform(h);
  long code = 0;
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  char* effectiveUrl = nullptr;
  c.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  const std::string lastUrl = effectiveUrl != nullptr ? effectiveUrl : request.Url;
  c.easy_cleanup(h);
  c.slist_free_all(headers);
  if (t.callbackFailed) {
    result.transportError = operationWord(request.Method) + " \"" + lastUrl +
                            "\": " + (t.callbackError.empty() ? "out of memory" : t.callbackError);
    return result;
  }

  // Response headers under their canonical names. When the body was sent compressed it has been
  // decoded, so the encoding and the length no longer describe it and are left out.
  bool decoded = false;
  for (const auto& line : t.headerLines) {
    const auto colon = line.find(':');
    if (colon != std::string::npos &&
        canonicalHeaderKey(trimmed(line.substr(0, colon))) == "Content-Encoding" &&
        trimmed(line.substr(colon + 1)) != "identity") {
      decoded = true;
    }
  }
  for (const auto& line : t.headerLines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    const std::string name = canonicalHeaderKey(trimmed(line.substr(0, colon)));
    if (decoded && (name == "Content-Encoding" || name == "Content-Length")) {
      continue;
    }
    result.headerLines.push_back(line);
    result.response.Header.Add(name, trimmed(line.substr(colon + 1)));
  }

  const bool haveResponse = t.headerBlockDone && code > 0;
  const bool redirectPending = code >= 300 && code < 400 && result.response.Header.Has("Location");
  if (rc != CURLE_OK && (!haveResponse || redirectPending || rc == CURLE_TOO_MANY_REDIRECTS)) {
    // The address named is the redirect's target, the one that was refused.
    const bool leftHttps = rc == CURLE_UNSUPPORTED_PROTOCOL && isHttps(request.Url) && !isHttps(lastUrl);
    const std::string detail = rc == CURLE_TOO_MANY_REDIRECTS ? "stopped after 10 redirects"
                               : leftHttps ? "refused to follow a redirect from HTTPS to plain HTTP"
                                           : (errbuf[0] != '\0' ? errbuf : c.easy_strerror(rc));
    result.transportError = operationWord(request.Method) + " \"" + lastUrl + "\": " + detail;
    result.response = HttpResponse{};
    result.headerLines.clear();
    return result;
  }

  result.statusLine = t.statusLine;
  result.response.StatusCode = static_cast<int>(code);
  // "HTTP/1.1 404 Not Found" -> "404 Not Found"
  const auto space = t.statusLine.find(' ');
  result.response.Status =
      space == std::string::npos ? std::to_string(code) : trimmed(t.statusLine.substr(space + 1));
  if (rc != CURLE_OK) {
    result.readError = t.bodyTooLarge
                           ? "response body larger than " + std::to_string(t.maxBodyBytes) + " bytes"
                           : (errbuf[0] != '\0' ? errbuf : c.easy_strerror(rc));
  }
  result.body = std::move(t.body);
  result.bodyLeftOut = t.bodyLeftOut;
  if (result.body.capacity() < result.body.size() + simdjson::SIMDJSON_PADDING) {
    result.body.reserve(result.body.size() + simdjson::SIMDJSON_PADDING);
  }
  return result;
}

}  // namespace korvane::service
