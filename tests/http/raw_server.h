#pragma once
// A loopback HTTP server that answers with bytes exactly as the test gives them: what real servers
// and proxies send that a library server would not write (a chunked answer that also declares a
// length, trailers, a body shorter than its length, any content encoding). It runs in a process of
// its own, started before any thread of the test, and serves one connection at a time.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

struct RawAnswer {
  std::string path;   // the request target it answers
  std::string bytes;  // written as they are, status line and headers included
  // After the bytes the connection stays open until the client closes it (a body announced and
  // never sent); otherwise the server closes it.
  bool hold = false;
};

class RawServer {
 public:
  explicit RawServer(std::vector<RawAnswer> answers);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // http://127.0.0.1:<port><path>
  std::string url(std::string_view path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// An HTTP/1.1 answer: the status line, the header lines given ("Name: value"), an empty line, the
// body as given (already framed, e.g. chunked, when the headers say so).
std::string rawAnswer(std::string_view status, const std::vector<std::string>& headers,
                      std::string_view body);

// The body in HTTP chunks of at most size bytes, the last chunk, then the trailer lines and the end.
std::string chunked(std::string_view body, std::size_t size, const std::vector<std::string>& trailers = {});

// data compressed as one gzip member.
std::string gzipped(std::string_view data);

}  // namespace korvane::testing
