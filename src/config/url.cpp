// URL syntax: the checks and messages of the URL parser users of the host CLI know. Only what is
// needed to accept or refuse a URL and learn its scheme is kept; nothing is decoded.
#include "config/url.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "text/ascii.h"
#include "text/quote.h"

namespace korvane::config {
namespace {

enum class Part { Path, Host, Zone, UserPassword, Fragment };

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether an ASCII byte may not appear as it is in a host name (or an IPv6 zone).
bool mustEscapeInHost(char c) {
  if (isAlnum(c)) return false;
  static constexpr std::string_view kAllowed = "!$&'()*+,;=:[]<>\"-_.~";
  return kAllowed.find(c) == std::string_view::npos;
}

std::string escapeError(std::string_view s) {
  return "invalid URL escape " + text::quote(s);
}

// Checks the %-escapes of one part (and, for hosts, the characters allowed). None when valid.
std::optional<std::string> checkEscapes(std::string_view s, Part part) {
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
        return escapeError(s.substr(i, std::min<std::size_t>(3, s.size() - i)));
      }
      const std::string_view escape = s.substr(i, 3);
      // In a host, %-escapes may only stand for non-ASCII bytes; %25 introduces an IPv6 zone.
      if (part == Part::Host && unhex(s[i + 1]) < 8 && escape != "%25") return escapeError(escape);
      if (part == Part::Zone) {
        // A zone may escape only what a host name could hold as it is (and spaces).
        const int v = unhex(s[i + 1]) << 4 | unhex(s[i + 2]);
        if (escape != "%25" && v != ' ' && (v >= 0x80 || mustEscapeInHost(static_cast<char>(v)))) {
          return escapeError(escape);
        }
      }
      i += 3;
      continue;
    }
    if ((part == Part::Host || part == Part::Zone) && static_cast<unsigned char>(s[i]) < 0x80 &&
        mustEscapeInHost(s[i])) {
      return "invalid character " + text::quote(s.substr(i, 1)) + " in host name";
    }
    ++i;
  }
  return std::nullopt;
}

// Empty, or ":" followed by digits only.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  return std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool validUserinfo(std::string_view s) {
  static constexpr std::string_view kAllowed = "-._:~!$&'()*+,;=%@";
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return isAlnum(c) || kAllowed.find(c) != std::string_view::npos; });
}

std::optional<std::string> checkHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    // An IP literal such as [fe80::1%25en0]:80; the zone after %25 may use more escapes.
    const auto close = host.rfind(']');
    if (close == std::string_view::npos) return "missing ']' in host";
    const std::string_view colonPort = host.substr(close + 1);
    if (!validOptionalPort(colonPort)) return "invalid port " + text::quote(colonPort) + " after host";
    const auto zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      if (auto err = checkEscapes(host.substr(0, zone), Part::Host)) return err;
      if (auto err = checkEscapes(host.substr(zone, close - zone), Part::Zone)) return err;
      return checkEscapes(host.substr(close), Part::Host);
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view colonPort = host.substr(colon);
    if (!validOptionalPort(colonPort)) return "invalid port " + text::quote(colonPort) + " after host";
  }
  return checkEscapes(host, Part::Host);
}

std::optional<std::string> checkAuthority(std::string_view authority) {
  const auto at = authority.rfind('@');
  if (auto err = checkHost(at == std::string_view::npos ? authority : authority.substr(at + 1))) return err;
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view userinfo = authority.substr(0, at);
  if (!validUserinfo(userinfo)) return "net/url: invalid userinfo";
  const auto colon = userinfo.find(':');
  if (colon == std::string_view::npos) return checkEscapes(userinfo, Part::UserPassword);
  if (auto err = checkEscapes(userinfo.substr(0, colon), Part::UserPassword)) return err;
  return checkEscapes(userinfo.substr(colon + 1), Part::UserPassword);
}

struct Parsed {
  std::string scheme;
  std::optional<std::string> err;
};

// Everything but the fragment.
Parsed parseReference(std::string_view raw) {
  Parsed out;
  if (std::any_of(raw.begin(), raw.end(),
                  [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; })) {
    out.err = "net/url: invalid control character in URL";
    return out;
  }
  if (raw == "*") return out;

  // A scheme is a letter followed by letters, digits, "+", "-" or "."; up to the first ":".
  std::string_view rest = raw;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) {
        out.err = "missing protocol scheme";
        return out;
      }
      out.scheme = std::string(raw.substr(0, i));
      rest = raw.substr(i + 1);
    }
    break;
  }
  out.scheme = text::asciiLower(out.scheme);

  if (!rest.empty() && rest.back() == '?' && std::count(rest.begin(), rest.end(), '?') == 1) {
    rest.remove_suffix(1);
  } else if (const auto q = rest.find('?'); q != std::string_view::npos) {
    rest = rest.substr(0, q);
  }

  if (rest.empty() || rest[0] != '/') {
    if (!out.scheme.empty()) return out;  // an opaque form such as mailto:someone
    const std::string_view segment = rest.substr(0, rest.find('/'));
    if (segment.find(':') != std::string_view::npos) {
      out.err = "first path segment in URL cannot contain colon";
      return out;
    }
  }

  if ((!out.scheme.empty() || rest.substr(0, 3) != "///") && rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (const auto slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    if ((out.err = checkAuthority(authority))) return out;
  }
  out.err = checkEscapes(rest, Part::Path);
  return out;
}

}  // namespace

Result<std::string> parseUrlScheme(std::string_view raw) {
  const auto hash = raw.find('#');
  const std::string_view withoutFragment = raw.substr(0, hash);
  Parsed parsed = parseReference(withoutFragment);
  if (parsed.err) return {{}, Error("parse " + text::quote(withoutFragment) + ": " + *parsed.err)};
  if (hash != std::string_view::npos) {
    if (auto err = checkEscapes(raw.substr(hash + 1), Part::Fragment)) {
      return {{}, Error("parse " + text::quote(raw) + ": " + *err)};
    }
  }
  return {std::move(parsed.scheme), std::nullopt};
}

}  // namespace korvane::config
