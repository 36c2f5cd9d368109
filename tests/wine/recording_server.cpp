/*
 * Forks a child process that serves one loopback connection at a time and appends what each client
 * writes to the file "received" in the object's temporary folder. The test's process keeps only
 * the port and the child's pid, and answers questions about the traffic by reading that file
 * again. The child loops until the destructor kills and reaps it.
 */
#include "wine/recording_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::testing {
namespace {

// What the client writes until its request head is complete, or until it has been silent for a
// second (a TLS greeting waits for the server's answer).
std::string readHead(int fd) {
  std::string head;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  // The size is tested before each read, so a head without an end stops at most 4095 bytes past 1
  // MiB.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1 << 20) &&
         ::poll(&ready, 1, 1000) > 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

std::string answerFor(const std::string& head, const std::vector<RecordedAnswer>& answers) {
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
  // "/a". Without any space, first + 1 wraps to 0, which is harmless: the test below refuses the
  // head before either position is used.
  const auto first = head.find(' ');
  const auto second = head.find(' ', first + 1);
  const auto lineEnd = head.find("\r\n");
  if (first == std::string::npos || second == std::string::npos || lineEnd == std::string::npos ||
      head.compare(second + 1, 5, "HTTP/") != 0) {
    return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  const std::string target = head.substr(first + 1, second - first - 1);
  // The first entry wins when two have the same target.
  for (const auto& a : answers)
    if (a.target == target) return a.bytes;
  return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The death signal makes the kernel kill this process when the thread that forked it ends, so a
// crashed test leaves no server behind.
[[noreturn]] void serve(int listener, const std::vector<RecordedAnswer>& answers, const std::string& file) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    const std::string head = readHead(fd);
    {
      // The block closes the file, and so flushes it, before the answer is sent: a client that has
      // its answer finds its request already recorded.
      std::ofstream out(file, std::ios::app | std::ios::binary);
      out << head;
    }
    const std::string answer = answerFor(head, answers);
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    // The next connection is accepted only when this client closes or has been silent for two
    // seconds, so the bytes of two connections never mix in the file.
    pollfd ready{fd, POLLIN, 0};
    // Anything more the client writes is recorded too.
    for (ssize_t n = 0; ::poll(&ready, 1, 2000) > 0 && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      std::ofstream(file, std::ios::app | std::ios::binary)
          << std::string_view(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix,
                                           bool keepPrefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind from 0 matches at the start of the line alone, and by case. An empty prefix matches
    // every line, which requestLines() relies on.
    if (line.rfind(prefix, 0) == 0) out.push_back(keepPrefix ? line : line.substr(prefix.size()));
  }
  return out;
}

}  // namespace

RecordingServer::RecordingServer(std::vector<RecordedAnswer> answers, bool ipv6) : ipv6_(ipv6) {
  const int listener = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one; getsockname below tells which.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *a;
  }
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  if (listener < 0 || ::bind(listener, address, length) != 0 || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, address, &length) != 0) {
    throw std::runtime_error("the recording server could not listen");
  }
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  dir_.write("received", "");
  // The socket already listens here, so a client may connect at once and waits in the queue until
  // the child accepts.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) serve(listener, answers, dir_.file("received"));
  ::close(listener);
}

RecordingServer::~RecordingServer() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string RecordingServer::origin(std::string_view scheme) const {
  return std::string(scheme) + (ipv6_ ? "://[::1]:" : "://127.0.0.1:") + std::to_string(port_);
}

std::string RecordingServer::received() const {
  return readFile(dir_.file("received"));
}

std::vector<std::string> RecordingServer::requestLines() const {
  std::vector<std::string> out;
  for (auto& line : linesStartingWith(received(), "", true)) {
    const auto http = line.rfind(" HTTP/1.");
    // " HTTP/1." has 8 characters, so exactly one may follow it: in "GET /v1/info/ HTTP/1.1" it is
    // at 13 and the line has 22. The earlier space rules out a line without a method and a target.
    if (http != std::string::npos && http + 9 == line.size() && line.find(' ') < http) out.push_back(line);
  }
  return out;
}

std::vector<std::string> RecordingServer::hostHeaders() const {
  return linesStartingWith(received(), "Host: ", false);
}

void RecordingServer::forget() const {
  dir_.write("received", "");
}

}  // namespace korvane::testing
