// A transfer that fails is worded as a client built on the standard library words it: the same
// loopback servers (refused connections, servers that close, answer in plain HTTP or redirect
// forever, certificates refused for each reason) go to our transport and to the reference client
// (tests/http/http_oracle), and the texts must be the same. Then the wording of what libcurl reports,
// case by case, where no loopback server can bring the case about.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "http/curl_failure.h"
#include "http/raw_server.h"
#include "http/transport.h"
#include "support/child_process.h"

namespace korvane::http {
namespace {

using testing::ChildResult;
using testing::rawAnswer;
using testing::RawServer;
using testing::runProgram;
using testing::ScopedEnv;
using testing::TempDir;

// A port on 127.0.0.1 nothing listens on now.
int freePort() {
  // The socket is bound and closed but never put into the listening state, so a later connect to
  // this port is refused. TlsServer also takes its port from here, because s_server has to be told
  // a number on its command line.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the struct leaves sin_port at 0, which asks the kernel to pick a free port;
  // getsockname then writes the chosen number back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // sin_port is in network byte order, so it is swapped before it is used as a plain number in a
  // URL.
  return ntohs(address.sin_port);
}

// Tries one plain TCP connect and drops the connection at once, with no TLS handshake. TlsServer's
// constructor polls with it until s_server has opened its port.
bool accepting(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// A process of its own, ended with the object.
class Child {
 public:
  // Forks and then executes argv[0] directly, with no shell and no PATH search, so argv[0] must be
  // a full path. The constructor returns without waiting for the program to be ready.
  explicit Child(const std::vector<std::string>& argv) {
    pid_ = ::fork();
    // The child asks for SIGKILL when its parent dies, so a test run that crashes before the
    // destructors run leaves no server behind.
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::vector<char*> args;
      // execv takes non-const pointers, hence the cast. The pointers refer to strings owned by
      // argv, which stay alive until the process image is replaced, and the list must end with a
      // null pointer.
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      // Standard output and standard error go to /dev/null so that the program's messages do not
      // mix with the test's output. If execv returns, _exit ends the child without running the
      // destructors and exit handlers copied from the parent.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  // SIGKILL cannot be caught or ignored, so the wait that follows ends, and it also reaps the
  // child so that no zombie remains.
  ~Child() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The object owns its process: a copy would kill and wait for the same pid a second time, when
  // that number may belong to another process.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

// A server that answers whatever comes first (a TLS handshake included) with these bytes, then closes;
// a silent one accepts and never answers.
class ReplyServer {
 public:
  // Listens before it forks, so a client may connect as soon as the constructor returns: the
  // connection waits in the backlog until the child accepts it. This is why no polling is needed
  // here, unlike in TlsServer.
  explicit ReplyServer(const std::string& reply, bool silent = false) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the reply server could not listen");
    }
    port_ = ntohs(address.sin_port);
    // The child inherits the listener and its own copy of reply. The parent closes its descriptor
    // afterwards, so the port closes when the child is killed.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Connections are served one after another; the next is accepted once the current client has
      // closed its end.
      for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        char buffer[4096];
        // Waits for the client's first bytes, for an https URL its ClientHello, so that the reply
        // arrives as an answer to them. Their content is not looked at.
        const bool spoke = ::recv(fd, buffer, sizeof buffer, 0) > 0;
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return instead of a
        // SIGPIPE that would end the server process.
        if (spoke && !silent) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        // Only the sending half is closed, and the rest of the client's bytes are then read until
        // it closes. Closing with unread input could reset the connection and lose the reply
        // before the client has read it. A silent server skips the shutdown, so the client sees
        // neither data nor an end.
        if (!silent) ::shutdown(fd, SHUT_WR);
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
      }
    }
    ::close(listener);
  }
  ~ReplyServer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The scheme is https although the server speaks no TLS: the client's handshake is what meets
  // the reply.
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A TLS server (OpenSSL's own test server) on 127.0.0.1 with the given certificate.
class TlsServer {
 public:
  // Starts s_server and returns once its port accepts connections. The -www option makes it answer
  // a request with an HTTP status page, so a client that accepts the certificate gets a real
  // response.
  TlsServer(const std::string& cert, const std::string& key)
      : port_(freePort()),
        child_({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert",
                cert, "-key", key, "-www", "-quiet"}) {
    // Up to 200 tries with 50 ms between them, about 10 s in all. If the port never opens the
    // constructor still returns, and the comparison of texts shows the failure.
    for (int i = 0; i < 200 && !accepting(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string url(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + "/x";
  }

 private:
  // Must stay declared before child_: members are initialised in declaration order, and child_'s
  // arguments are built from port_.
  int port_;
  Child child_;
};

// Certificates of a test authority for the names each case needs, made with the openssl program.
class Certificates {
 public:
  // Makes the self-signed authority certificate, then the small configuration and state files that
  // "openssl ca" needs in order to issue from it.
  explicit Certificates(const std::string& authority) {
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             dir_.file("ca.key"), "-out", caFile(), "-days", "2", "-subj", "/CN=" + authority, "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    dir_.write("ca.cnf", "[ca]\ndefault_ca=c\n[c]\ndatabase=" + dir_.file("index") +
                             "\nnew_certs_dir=" + dir_.path() + "\nserial=" + dir_.file("serial") +
                             "\ndefault_md=sha256\nunique_subject=no\npolicy=p\n[p]\ncommonName=supplied\n");
    // The database starts empty and the first serial number is 1000; "openssl ca" updates both
    // files with each certificate it issues.
    dir_.write("index", "");
    dir_.write("serial", "1000\n");
  }
  std::string caFile() const { return dir_.file("ca.pem"); }
  std::string cert(const std::string& name) const { return dir_.file(name + ".pem"); }
  std::string key(const std::string& name) const { return dir_.file(name + ".key"); }

  // A server certificate of common name cn with these extensions (e.g. "subjectAltName=IP:127.0.0.1"),
  // valid from start to end (openssl's YYYYMMDDHHMMSSZ), issued by this authority.
  void issue(const std::string& name, const std::string& cn, const std::string& extensions,
             const std::string& start = "", const std::string& end = "") const {
    // The caller's extensions come first and may be empty, which gives a certificate with no
    // subjectAltName. The two lines added here make it an ordinary server certificate, so what
    // differs between cases is the name, the dates or the issuer.
    dir_.write(name + ".ext", extensions + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             key(name), "-out", dir_.file(name + ".csr"), "-subj", "/CN=" + cn});
    // Signing goes through "openssl ca" because it takes explicit start and end dates, which the
    // expired and not-yet-valid cases need. -batch keeps it from asking for confirmation.
    std::vector<std::string> args = {"ca",
                                     "-batch",
                                     "-notext",
                                     "-config",
                                     dir_.file("ca.cnf"),
                                     "-cert",
                                     caFile(),
                                     "-keyfile",
                                     dir_.file("ca.key"),
                                     "-in",
                                     dir_.file(name + ".csr"),
                                     "-out",
                                     cert(name),
                                     "-extfile",
                                     dir_.file(name + ".ext")};
    // start and end go together: end is used only when start is given; without start the
    // certificate is valid for two days from now.
    if (!start.empty())
      args.insert(args.end(), {"-startdate", start, "-enddate", end});
    else
      args.insert(args.end(), {"-days", "2"});
    openssl(args);
  }

 private:
  static void openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/openssl");
    const ChildResult r = runProgram(args);
    // Throwing stops the test during set-up, with openssl's own message, instead of letting it go
    // on with a missing certificate.
    if (r.status != 0) throw std::runtime_error("openssl failed: " + r.err);
  }
  TempDir dir_;
};

// What our transport says of a GET of url.
std::string ourText(const std::string& url) {
  // Gives the transport's error text when there is one, otherwise "answer " and the status, for
  // example "answer 200". oracleTexts uses the same form, so that accepted requests can be
  // compared too.
  Request request;
  request.Method = "GET";
  request.Url = url;
  request.Header.Set("Accept", "application/json");
  const TransportResult r = send(request, nullptr, {1 << 20, 1 << 20});
  if (r.transportError) return *r.transportError;
  return "answer " + std::to_string(r.response.StatusCode);
}

// The clock's reading in a text ("current time 2026-12-18T07:43:06Z is after ...") left out: the two
// clients read it a moment apart.
std::string withoutClock(const std::string& text) {
  static const std::regex clock("current time [0-9T:+Z-]+ ");
  // The pattern takes in the space after the time, so the replacement puts it back. The words that
  // follow, such as "is after", stay and are still compared.
  return std::regex_replace(text, clock, "current time (now) ");
}

// What the reference client says of each URL, trusting caFile.
std::vector<std::string> oracleTexts(const std::vector<std::string>& urls, const std::string& caFile) {
  // One run handles the whole list, and its output lines are matched to the URLs by position.
  std::vector<std::string> argv = {KORVANE_HTTP_ORACLE};
  argv.insert(argv.end(), urls.begin(), urls.end());
  // The trusted authority is passed in the child's environment, so this call does not depend on
  // what the test process itself has set.
  const ChildResult r = runProgram(argv, {"SSL_CERT_FILE=" + caFile, "SSL_CERT_DIR="});
  // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> texts;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Takes the first two space-separated fields. For "transport 454f46" the space is at 9 and hex
    // is "454f46"; with no second space the count is huge and substr stops at the end of the line.
    const auto space = line.find(' ');
    const std::string kind = line.substr(0, space),
                      hex = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    // For any other kind the second field is used as it stands, not decoded.
    if (kind != "transport") {
      texts.push_back("answer " + hex);
      continue;
    }
    std::string text;
    // Two hex digits make one byte: "454f46" gives 45, 4f and 46, which is "EOF". The bound i + 1
    // < size leaves out an unpaired last digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    texts.push_back(text);
  }
  return texts;
}

TEST(FailureText, EachFailureIsWordedAsTheStandardLibraryClientWordsIt) {
  const Certificates certs("Korvane Failure Test CA");
  certs.issue("address", "127.0.0.1", "subjectAltName=IP:127.0.0.1");
  // The common name equals the address in the URL but the listed addresses do not, so the case
  // shows which of the two is checked.
  certs.issue("other-address", "127.0.0.1", "subjectAltName=IP:127.0.0.2,IP:::1");
  certs.issue("names-only", "korvane.test", "subjectAltName=DNS:korvane.test,DNS:*.korvane.test");
  // This and the next two carry no subjectAltName: the common name matches the URL's host in the
  // first two and differs in the third.
  certs.issue("no-san-cn-matches", "127.0.0.1", "");
  certs.issue("no-san-localhost", "localhost", "");
  certs.issue("no-san-other", "other.test", "");
  // Names and issuer are right in this one and the next, so the validity period is the sole reason
  // to refuse them.
  certs.issue("expired", "127.0.0.1", "subjectAltName=IP:127.0.0.1", "20200101000000Z", "20200102000000Z");
  certs.issue("not-yet", "127.0.0.1", "subjectAltName=IP:127.0.0.1", "20990101000000Z", "20990102000000Z");
  const Certificates stranger("Korvane Stranger CA");  // an authority nobody trusts
  // Same name and extensions as the first certificate above, so that only the issuer differs.
  stranger.issue("address", "127.0.0.1", "subjectAltName=IP:127.0.0.1");

  // The servers are declared after the certificates and so are destroyed first, while the key and
  // certificate files still exist.
  const TlsServer address(certs.cert("address"), certs.key("address"));
  const TlsServer otherAddress(certs.cert("other-address"), certs.key("other-address"));
  const TlsServer namesOnly(certs.cert("names-only"), certs.key("names-only"));
  const TlsServer cnMatches(certs.cert("no-san-cn-matches"), certs.key("no-san-cn-matches"));
  const TlsServer cnLocalhost(certs.cert("no-san-localhost"), certs.key("no-san-localhost"));
  const TlsServer cnOther(certs.cert("no-san-other"), certs.key("no-san-other"));
  const TlsServer expired(certs.cert("expired"), certs.key("expired"));
  const TlsServer notYet(certs.cert("not-yet"), certs.key("not-yet"));
  const TlsServer unknown(stranger.cert("address"), stranger.key("address"));
  // "/loop" redirects to itself, so the client has to stop by its own limit. "/closed" has no
  // bytes to send, so the connection ends before a status line.
  const RawServer plain(
      {{"/loop", rawAnswer("302 Found", {"Location: /loop", "Content-Length: 0"}, "")}, {"/closed", ""}});
  const ReplyServer httpReply(rawAnswer("400 Bad Request", {"Content-Length: 0"}, ""));
  const ReplyServer garbage("SSH-2.0-korvane\r\n");

  // Nothing listens on this port, so the connect is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(freePort()) + "/x";
  // The order is free, but the oracle's texts are compared by index, so both clients must be given
  // this same list.
  const std::vector<std::string> urls = {
      address.url("127.0.0.1"),  // accepted: the baseline
      otherAddress.url("127.0.0.1"),
      namesOnly.url("127.0.0.1"),
      namesOnly.url("localhost"),
      cnMatches.url("127.0.0.1"),
      cnLocalhost.url("localhost"),
      cnOther.url("localhost"),
      expired.url("127.0.0.1"),
      notYet.url("127.0.0.1"),
      unknown.url("127.0.0.1"),
      refused,
      "ftp://127.0.0.1:1/x",
      plain.url("/loop"),
      plain.url("/closed"),
      httpReply.url(),
      garbage.url(),
  };
  const std::vector<std::string> expected = oracleTexts(urls, certs.caFile());
  // Has to stop the test on a mismatch, since the loop below indexes expected by the positions in
  // urls.
  ASSERT_EQ(expected.size(), urls.size());
  // ourText sends from this process, so the trust has to be set here; the oracle received its own
  // through runProgram.
  ScopedEnv trust("SSL_CERT_FILE", certs.caFile().c_str());
  ScopedEnv noFolder("SSL_CERT_DIR", nullptr);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(withoutClock(ourText(urls[i])), withoutClock(expected[i])) << urls[i];
  }
}

// A server that accepts the connection and never answers: the TLS set-up ends at its limit (60 s for
// every request, a second here), worded as the standard library's client words it.
TEST(FailureText, ASilentServerEndsTheHandshakeAtTheSetUpLimit) {
  const ReplyServer silent("", /*silent=*/true);
  Request request;
  request.Method = "GET";
  request.Url = silent.url();
  const TransportResult r =
      sendWithSetupLimit(request, nullptr, {1 << 20, 1 << 20}, nullptr, SetupLimit{1000});
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(r.transportError);
  EXPECT_EQ(*r.transportError, "Get \"" + silent.url() + "\": net/http: TLS handshake timeout");
}

// What libcurl reports that no loopback server brings about here, worded case by case.
TEST(FailureText, WhatTheLibraryReportsIsWordedAsGoWordsIt) {
  // Builds a failure with the least a case needs. libraryText gets a recognisable marker, so a
  // case that falls back on it shows it in the result.
  const auto failure = [](CURLcode code, std::string url, long osErrno = 0) {
    CurlFailure f;
    f.code = code;
    f.url = std::move(url);
    f.osErrno = osErrno;
    f.libraryText = "the library's own text";
    return f;
  };
  struct Case {
    CurlFailure failure;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({failure(CURLE_COULDNT_RESOLVE_HOST, "https://absent.test/v1/info/"),
                   "dial tcp: lookup absent.test: no such host"});
  // No remote address is known here, so host and port come from the URL, and the IPv6 brackets are
  // kept.
  CurlFailure unreachable = failure(CURLE_COULDNT_CONNECT, "https://[::1]:8443/v1/", ENETUNREACH);
  cases.push_back({unreachable, "dial tcp [::1]:8443: connect: network is unreachable"});
  unreachable.remoteIp = "10.0.0.1";
  unreachable.remotePort = 443;
  cases.push_back({unreachable, "dial tcp 10.0.0.1:443: connect: network is unreachable"});
  // The URL names no port, so 443 follows from https. Without the connected flag a timeout is
  // worded as one of dialling.
  cases.push_back({failure(CURLE_OPERATION_TIMEDOUT, "https://korvane.test/v1/"),
                   "dial tcp korvane.test:443: i/o timeout"});
  CurlFailure handshake = failure(CURLE_OPERATION_TIMEDOUT, "https://korvane.test/v1/");
  // Same code and URL as the case before; this flag alone moves the timeout from the dial to the
  // TLS handshake.
  handshake.connected = true;
  cases.push_back({handshake, "net/http: TLS handshake timeout"});
  // Once a connection exists the text names both ends, local first and then remote, and the errno
  // supplies the reason.
  CurlFailure reset = failure(CURLE_RECV_ERROR, "https://korvane.test/v1/", ECONNRESET);
  reset.remoteIp = "127.0.0.1";
  reset.remotePort = 8443;
  reset.localIp = "127.0.0.1";
  reset.localPort = 50000;
  cases.push_back({reset, "read tcp 127.0.0.1:50000->127.0.0.1:8443: read: connection reset by peer"});
  CurlFailure alert = failure(CURLE_SSL_CONNECT_ERROR, "https://korvane.test/");
  // Here the wording is drawn from the library's text: the alert's name at its end is kept, while
  // the version, error number and "sslv3 alert" are dropped.
  alert.libraryText = "OpenSSL/3.0.22: error:0A000410:SSL routines::sslv3 alert handshake failure";
  cases.push_back({alert, "remote error: tls: handshake failure"});
  cases.push_back({failure(CURLE_GOT_NOTHING, "http://korvane.test/"), "EOF"});
  // A code without a wording of its own passes libraryText through unchanged.
  cases.push_back({failure(CURLE_WEIRD_SERVER_REPLY, "http://korvane.test/"), "the library's own text"});
  for (const auto& c : cases) EXPECT_EQ(failureText(c.failure), c.text) << c.failure.url;
}

}  // namespace
}  // namespace korvane::http
