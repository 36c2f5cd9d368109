/*
 * Runs a small HTTP server in a forked process and builds the raw bytes it sends. The constructor
 * opens a loopback port and forks; the child reads one request head per connection, looks up its
 * target among the answers and writes that answer's bytes untouched. The answers are copied into
 * the child by the fork, so they cannot change afterwards. rawAnswer, chunked and gzipped produce
 * strings that can be nested: compressed data can be chunked and then used as a body.
 */
#include "http/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace korvane::testing {
namespace {

// send may take only part of the bytes, so the rest is sent again until none is left. Empty input
// succeeds without a write.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The request target of a request head, "" when none came.
std::string readTarget(int fd) {
  std::string head;
  char buffer[4096];
  // Searches the whole head each time because the blank line may be split between two reads.
  // Reading stops at 1 MiB if it never comes.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1 << 20)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return "";
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // In "GET /loop HTTP/1.1" the spaces are at 3 and 9, so the target is the 5 characters from
  // position 4.
  const auto first = head.find(' ');
  const auto second = head.find(' ', first + 1);
  return first == std::string::npos || second == std::string::npos
             ? ""
             : head.substr(first + 1, second - first - 1);
}

// Waits, at most 20 s, for the client to close the connection.
void awaitClose(int fd) {
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  // The 20000 ms apply to each wait, so data that arrives starts a new one. What is read is thrown
  // away.
  while (::poll(&ready, 1, 20000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}

[[noreturn]] void serve(int listener, const std::vector<RawAnswer>& answers) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    const std::string target = readTarget(fd);
    const RawAnswer* answer = nullptr;
    for (const auto& a : answers) {
      // The loop does not stop at a match, so the last of several answers for one path wins.
      if (a.path == target) answer = &a;
    }
    if (answer == nullptr) {
      writeAll(fd, rawAnswer("404 Not Found", {"Content-Length: 0"}, ""));
    } else if (writeAll(fd, answer->bytes) && answer->hold) {
      // With hold the sending side stays open during this wait, so the client sees no end of the
      // body.
      awaitClose(fd);
    }
    ::shutdown(fd, SHUT_WR);
    // Reads what the client still sends before closing, since closing with unread input could
    // reset the connection and lose the answer.
    awaitClose(fd);
    ::close(fd);
  }
}

}  // namespace

RawServer::RawServer(std::vector<RawAnswer> answers) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Listening starts before the fork, so clients can connect as soon as the constructor returns.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the raw server could not listen");
  }
  port_ = ntohs(address.sin_port);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) serve(listener, answers);
  ::close(listener);
}

RawServer::~RawServer() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string RawServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Adds no headers of its own, not even Content-Length, so a test can leave it out or give a wrong
// one.
std::string rawAnswer(std::string_view status, const std::vector<std::string>& headers,
                      std::string_view body) {
  std::string out = "HTTP/1.1 " + std::string(status) + "\r\n";
  for (const auto& line : headers) out += line + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

std::string chunked(std::string_view body, std::size_t size, const std::vector<std::string>& trailers) {
  std::string out;
  // "hello" with size 2 becomes chunks of 2, 2 and 1 bytes. size must be above 0 for the loop to
  // advance; an empty body gives just the last chunk.
  for (std::size_t at = 0; at < body.size(); at += size) {
    const std::string_view chunk = body.substr(at, size);
    char length[20];
    // Chunk lengths are hexadecimal: 26 bytes are announced as "1a".
    std::snprintf(length, sizeof length, "%zx\r\n", chunk.size());
    out += length;
    out += chunk;
    out += "\r\n";
  }
  out += "0\r\n";
  for (const auto& line : trailers) out += line + "\r\n";
  return out + "\r\n";
}

std::string gzipped(std::string_view data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the largest possible output, so a single deflate call with Z_FINISH can
  // complete.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so the stream's memory is released on failure too.
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace korvane::testing
