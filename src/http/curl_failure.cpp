/*
 * Turns the facts libcurl left about a failed transfer into one line in Go's wording. The URL is
 * split to name the remote end when no address was dialled, then the result code picks the text,
 * refined by the system's error number, the stage the connection reached and phrases found in the
 * library's message. Whatever no case words ends as libcurl's own text.
 */
#include "http/curl_failure.h"

#include <cerrno>
#include <string_view>

#include "errors/errno_text.h"
#include "http/ip_address.h"
#include "text/ascii.h"

namespace korvane::http {
namespace {

struct UrlParts {
  std::string scheme;  // in lower case
  std::string host;    // brackets of an IPv6 address removed
  std::string port;    // as written, or the scheme's
};

UrlParts partsOf(std::string_view url) {
  UrlParts parts;
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return parts;
  parts.scheme = text::asciiLower(url.substr(0, colon));
  std::string_view authority = url.substr(colon + 3);
  // The path, query and fragment are cut off first, so an "@" or ":" in them cannot be taken for
  // the end of the user info or the start of a port.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  // An IPv6 address holds colons of its own, so a port is looked for only right after the closing
  // bracket.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    host = authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else if (const auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  parts.host = host;
  parts.port = !port.empty() ? std::string(port) : parts.scheme == "https" ? "443" : "80";
  return parts;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// OpenSSL's words for an alert the server sent, and Go's for the same alert.
struct Alert {
  std::string_view openssl;
  std::string_view go;
};
// Searched in order as case-sensitive substrings of the library's text; the first entry found
// decides.
constexpr Alert kAlerts[] = {
    {"alert handshake failure", "handshake failure"},
    {"alert protocol version", "protocol version not supported"},
    {"alert unknown ca", "unknown certificate authority"},
    {"alert bad certificate", "bad certificate"},
    {"alert certificate required", "certificate required"},
    {"alert internal error", "internal error"},
    {"alert decode error", "error decoding message"},
    {"alert illegal parameter", "illegal parameter"},
    {"alert access denied", "access denied"},
    {"unrecognized name", "unrecognized name"},
};

}  // namespace

std::string failureText(const CurlFailure& f) {
  const UrlParts url = partsOf(f.url);
  // Without a dialled address the URL's host and port stand in, as when a connection attempt never
  // got that far.
  const std::string remote = f.remoteIp.empty() ? joinHostPort(url.host, url.port)
                                                : joinHostPort(f.remoteIp, std::to_string(f.remotePort));
  const std::string ends = joinHostPort(f.localIp, std::to_string(f.localPort)) + "->" + remote;
  const auto system = [&] { return errors::errnoText(static_cast<int>(f.osErrno)); };
  switch (f.code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      if (url.scheme != "http" && url.scheme != "https")
        return "unsupported protocol scheme \"" + url.scheme + "\"";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      // libcurl does not say which server was asked, nor whether it answered.
      return "dial tcp: lookup " + url.host + ": no such host";
    case CURLE_COULDNT_CONNECT:
      if (f.osErrno != 0) return "dial tcp " + remote + ": connect: " + system();
      break;
    case CURLE_OPERATION_TIMEDOUT:
      // The stage reached decides the wording: no TCP connection is a dial timeout, an unfinished
      // TLS set-up on https is a handshake timeout, and a later timeout keeps libcurl's text.
      if (!f.connected) return "dial tcp " + remote + ": i/o timeout";
      if (url.scheme == "https" && !f.secured) return "net/http: TLS handshake timeout";
      break;
    case CURLE_GOT_NOTHING:
      return "EOF";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      // The certificate's refusal goes first because it is more exact than the library's text. The
      // phrases come next, and the bare connection reset last, so that a reset does not hide a
      // recorded alert.
      if (f.certificateRefusal) return *f.certificateRefusal;
      if (contains(f.libraryText, "wrong version number") ||
          contains(f.libraryText, "packet length too long"))
        return "tls: first record does not look like a TLS handshake";
      if (contains(f.libraryText, "unexpected eof")) return "EOF";
      for (const auto& alert : kAlerts) {
        if (contains(f.libraryText, alert.openssl)) return "remote error: tls: " + std::string(alert.go);
      }
      if (f.osErrno == ECONNRESET) return "read tcp " + ends + ": read: " + system();
      break;
    case CURLE_RECV_ERROR:
      if (f.osErrno != 0) return "read tcp " + ends + ": read: " + system();
      break;
    case CURLE_SEND_ERROR:
      if (f.osErrno != 0) return "write tcp " + ends + ": write: " + system();
      break;
    default:
      break;
  }
  // Each case that breaks arrives here, for instance a receive error with no system error number.
  return f.libraryText;
}

}  // namespace korvane::http
