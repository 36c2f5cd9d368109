/*
 * Connects to a host and goes through a TLS handshake with Schannel, to put into words why TLS
 * with it fails. A Probe runs once: it connects, shakes hands and then has the server's
 * certificate judged, and the first stage to fail ends the run, with a text if the cause is known
 * and an empty one if not. The waits on the socket share one deadline, set at construction.
 * received_ carries the server's bytes from receive to the handshake loop, which removes what
 * Schannel has used.
 */
#include "http/tls_probe_windows.h"

#define SECURITY_WIN32
// winsock2.h before windows.h, and windows.h before the headers that build on it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <schannel.h>
#include <security.h>

#include <array>

#include "http/certificate_check_windows.h"

namespace korvane::http {
namespace {

// The texts a Go client gives for an alert a server sends during the handshake.
std::string alertText(unsigned char description) {
  static constexpr std::array<std::pair<unsigned char, const char*>, 15> kAlerts = {{
      {10, "unexpected message"},
      {20, "bad record MAC"},
      {40, "handshake failure"},
      {42, "bad certificate"},
      {43, "unsupported certificate"},
      {46, "certificate unknown"},
      {47, "illegal parameter"},
      {48, "unknown certificate authority"},
      {50, "error decoding message"},
      {51, "error decrypting message"},
      {70, "protocol version not supported"},
      {71, "insufficient security level"},
      {80, "internal error"},
      {112, "unrecognized name"},
      {120, "no application protocol"},
  }};
  // A code not in the table is shown by its number: 90 gives "remote error: tls: alert(90)".
  for (const auto& [code, text] : kAlerts)
    if (code == description) return std::string("remote error: tls: ") + text;
  return "remote error: tls: alert(" + std::to_string(description) + ")";
}

constexpr const char* kHandshakeTimeout = "net/http: TLS handshake timeout";

class Probe {
 public:
  Probe(unsigned long limitMilliseconds) : deadline_(GetTickCount64() + limitMilliseconds) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  // Releases what the run got as far as acquiring, as the flags tell; WSACleanup comes last
  // because closesocket still needs Winsock.
  ~Probe() {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (started_) WSACleanup();
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // An empty result means that no cause can be named, for example because the connection itself
  // failed.
  std::string run(const std::wstring& host, unsigned short port) {
    if (!started_ || !connect(host, port)) return "";
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    // The certificate is judged here, after the handshake, not by Schannel during it.
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    haveCredentials_ =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                  &settings, nullptr, nullptr, &credentials_, &expiry) == SEC_E_OK;
    if (!haveCredentials_) return "";
    std::string why;
    if (!handshake(host, why)) return why;
    PCCERT_CONTEXT cert = nullptr;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK ||
        cert == nullptr) {
      return "";
    }
    std::string text = refusedCertificateText(cert, host);
    // The query hands over a reference to the certificate that must be released here, after the
    // text has been made from it.
    CertFreeCertificateContext(cert);
    return text;
  }

 private:
  DWORD remaining() const {
    const ULONGLONG now = GetTickCount64();
    // Compared before subtracting, since the values are unsigned and a passed deadline would wrap
    // to a huge wait.
    return now >= deadline_ ? 0 : static_cast<DWORD>(deadline_ - now);
  }

  // The first address of host that accepts a connection within the limit.
  bool connect(const std::wstring& host, unsigned short port) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(host.c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0) return false;
    for (const ADDRINFOW* a = found; a != nullptr && socket_ == INVALID_SOCKET; a = a->ai_next) {
      SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      // Non-blocking, so that select can bound the wait by the time left; a blocking connect would
      // wait as long as the system does.
      u_long nonBlocking = 1;
      ioctlsocket(s, FIONBIO, &nonBlocking);
      if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 ||
          WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        FD_ZERO(&failed);
        // Winsock reports a failed connection attempt in this third set, not as writable; without
        // it a refused address would use up the remaining time.
        FD_SET(s, &failed);
        const DWORD left = remaining();
        // Split into seconds and microseconds: 2500 ms become 2 and 500000.
        timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
        int error = 0;
        int size = sizeof error;
        if (::select(0, nullptr, &writable, &failed, &wait) == 1 && FD_ISSET(s, &writable) &&
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0) {
          // Back to blocking, because the send and receive timeouts set later act on blocking
          // calls.
          u_long blocking = 0;
          ioctlsocket(s, FIONBIO, &blocking);
          socket_ = s;
          // Skips the closesocket below, and the loop then ends because socket_ is set.
          continue;
        }
      }
      closesocket(s);
    }
    FreeAddrInfoW(found);
    return socket_ != INVALID_SOCKET;
  }

  bool sendAll(const char* bytes, std::size_t size) {
    while (size > 0) {
      const DWORD left = remaining();
      setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&left), sizeof left);
      const int n = ::send(socket_, bytes, static_cast<int>(size), 0);
      if (left == 0 || n <= 0) return false;
      // send may take fewer bytes than it was given, so the loop goes on with the rest.
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Appends what arrives next; false with why set when nothing more can come.
  bool receive(std::string& why) {
    const DWORD left = remaining();
    // Checked before the option is set, since a receive timeout of 0 means to wait without limit.
    if (left == 0) {
      why = kHandshakeTimeout;
      return false;
    }
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&left), sizeof left);
    char buffer[16 * 1024];
    const int n = ::recv(socket_, buffer, sizeof buffer, 0);
    if (n == 0) why = "EOF";
    if (n < 0 && WSAGetLastError() == WSAETIMEDOUT) why = kHandshakeTimeout;
    if (n <= 0) return false;
    // seenRecord_ stays true when the handshake loop empties received_, so later records are not
    // judged as a first one.
    const bool first = received_.empty() && !seenRecord_;
    received_.append(buffer, static_cast<std::size_t>(n));
    seenRecord_ = true;
    if (first) {
      // A server that does not speak TLS answers the greeting with something else (an HTTP answer).
      const auto type = static_cast<unsigned char>(received_[0]);
      const bool versionShown = received_.size() >= 3;
      const unsigned version = versionShown ? static_cast<unsigned char>(received_[1]) << 8 |
                                                  static_cast<unsigned char>(received_[2])
                                            : 0;
      // A TLS record opens with its type, 0x15 for an alert or 0x16 for a handshake, and a
      // two-byte version such as 0x0303. An answer starting with "H" (0x48) already fails on the
      // type.
      if ((type != 0x15 && type != 0x16) || version >= 0x1000) {
        why = received_.size() >= 5 && received_.compare(0, 5, "HTTP/") == 0
                  ? "http: server gave HTTP response to HTTPS client"
                  : "tls: first record does not look like a TLS handshake";
        return false;
      }
      // Five header bytes and the alert's level come before its description: 15 03 03 00 02 02 28
      // has 0x28 = 40 at index 6, "handshake failure".
      if (type == 0x15 && received_.size() >= 7) {
        why = alertText(static_cast<unsigned char>(received_[6]));
        return false;
      }
    }
    return true;
  }

  // The handshake up to its end; false with why set (or empty) when it did not complete.
  bool handshake(const std::wstring& host, std::string& why) {
    const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
    SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
    for (bool first = true; status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE;
         first = false) {
      // The first round has no input, as the client speaks first. Later rounds read only when
      // nothing is left over or Schannel needs the rest of a record.
      if (!first && (received_.empty() || status == SEC_E_INCOMPLETE_MESSAGE) && !receive(why)) return false;
      // The second, empty buffer is where Schannel reports input it did not use.
      SecBuffer in[2] = {{static_cast<ULONG>(received_.size()), SECBUFFER_TOKEN, received_.data()},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
      SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
      SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
      DWORD attributes = 0;
      status = InitializeSecurityContextW(
          &credentials_, first ? nullptr : &context_, const_cast<wchar_t*>(host.c_str()), wanted, 0, 0,
          first ? nullptr : &inDesc, 0, &context_, &outDesc, &attributes, nullptr);
      if (first) haveContext_ = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
      // Sent before the status is looked at, so a last message that comes with SEC_E_OK goes out
      // too. Schannel allocated the buffer, as ISC_REQ_ALLOCATE_MEMORY asks, so it is freed even
      // when sending fails.
      if (out.cbBuffer > 0 && out.pvBuffer != nullptr) {
        const bool sent = sendAll(static_cast<const char*>(out.pvBuffer), out.cbBuffer);
        FreeContextBuffer(out.pvBuffer);
        if (!sent) return false;
      }
      // Keeps received_ whole: the next receive appends to it, and Schannel is given the record
      // again from its start.
      if (status == SEC_E_INCOMPLETE_MESSAGE) continue;
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        // The unused bytes are the tail: with 1000 received and 300 left over, the first 700 go.
        received_.erase(0, received_.size() - in[1].cbBuffer);
      } else if (!first) {
        received_.clear();
      }
    }
    return status == SEC_E_OK;
  }

  ULONGLONG deadline_;
  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  CredHandle credentials_{};
  bool haveCredentials_ = false;
  CtxtHandle context_{};
  bool haveContext_ = false;
  std::string received_;
  bool seenRecord_ = false;
};

}  // namespace

std::string tlsFailureText(const std::wstring& host, unsigned short port, unsigned long limitMilliseconds) {
  Probe probe(limitMilliseconds);
  return probe.run(host, port);
}

}  // namespace korvane::http
