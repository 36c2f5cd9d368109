#pragma once
// The reading of one HTTP answer, the same whatever transport receives it: the status line and the
// header lines as received, the header fields as the service's other clients keep them, the undoing
// of gzip (the one content encoding requests ask for), the body limits with their early refusal, a
// success body handed to a sink while it arrives, and the wording of how the transfer ended.
//
// A transport driver (transport_curl.cpp, ...) feeds it. What a driver must do:
// - send the request with requestHeaderLines as its header lines, adding only the host, the body's
//   length and the client's name: no Accept-Encoding, Expect or Content-Type of its own, and no
//   content decoding of its own (the bytes of a gzip body reach body() still compressed);
// - call requestSent with the header block of the first request as it went on the wire;
// - for every answer it receives (an interim 1xx one and each redirect it follows included), call
//   statusLine, then headerLine for each header line as received, then headersEnd; then body with
//   the bytes of the body as they arrive, transfer framing (chunks) removed. Line breaks are
//   removed; a line that starts with a blank continues the one before. Trailer lines after a body
//   may be passed to headerLine (they are not header fields) or left out;
// - stop the transfer as soon as any of these returns false;
// - end with finish, saying how the transfer ended, in the platform's words where it failed.
// No call throws: a failure inside one (out of memory, a sink or hook that throws) makes it and
// every later call return false, and finish reports it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/gzip_stream.h"
#include "http/message.h"
#include "http/transport.h"

namespace korvane::http {

// The header lines every request carries besides its own: "Accept-Encoding: gzip", as the service's
// other clients ask (a HEAD request, which has no body, asks for no encoding).
std::vector<std::string> requestHeaderLines(const Request& request);

// How a transfer ended, as the driver saw it.
struct TransferEnd {
  enum class Kind {
    Complete,          // the last answer arrived whole
    ClosedEarly,       // the connection ended before the body the answer announced was complete
    TooManyRedirects,  // a redirect past the tenth was not followed
    LeftHttps,         // a redirect from HTTPS to plain HTTP was not followed
    Failed,            // anything else; detail says what
  };
  Kind kind = Kind::Complete;
  std::string detail;   // the platform's words for Failed (and ClosedEarly before any answer)
  std::string lastUrl;  // the address asked last, after redirects; empty: the request's own
};

class AnswerReader {
 public:
  AnswerReader(const Request& request, const RequestHeadersHook& onRequestHeaders, BodyLimits limits,
               const BodySink* sink);
  ~AnswerReader();
  AnswerReader(const AnswerReader&) = delete;
  AnswerReader& operator=(const AnswerReader&) = delete;

  // The header block of a request as sent; only the first one is shown to the hook.
  bool requestSent(std::string_view headerBlock) noexcept;
  // "HTTP/1.1 200 OK": a new answer starts, and whatever came of an earlier one is forgotten.
  bool statusLine(std::string_view line) noexcept;
  bool headerLine(std::string_view line) noexcept;
  // The end of the answer's header block. Returns false when the answer is refused already: a success
  // body whose declared length is past its limit (unless the answer is a redirect to be followed).
  bool headersEnd() noexcept;
  // The next bytes of the body. Returns false when the transfer is to stop: a success body past its
  // limit, a compressed body found broken, a body the sink refuses, or a failure of the sink.
  bool body(std::string_view bytes) noexcept;

  // The answer and its body, or the error that stands for them.
  TransportResult finish(const TransferEnd& end);

 private:
  // How the body of the current answer is read, fixed by headersEnd.
  struct BodyPlan {
    std::size_t limit = 0;
    bool dropExcess = false;  // an error answer: what is past the limit is counted, not kept
    bool streaming = false;   // a success body goes to the sink
    bool chunked = false;
    std::optional<std::uint64_t> declared;  // Content-Length, when it describes the bytes on the wire
  };

  template <class Work>
  bool guarded(Work&& work) noexcept;
  void fail(std::string what) noexcept;
  void startAnswer(std::string_view line);
  void planBody();
  bool deliver(std::string_view bytes);
  std::string errorPrefix(const TransferEnd& end) const;

  const Request& request_;
  const RequestHeadersHook& onRequestHeaders_;
  const BodyLimits limits_;
  const BodySink* sink_;

  bool requestShown_ = false;
  std::string statusLine_;
  int status_ = 0;
  std::vector<std::string> headerLines_;
  bool headersDone_ = false;
  HeaderMap fields_;  // the header fields as the service's other clients keep them
  BodyPlan plan_;
  std::unique_ptr<GzipStream> gzip_;  // set while a gzip body is undone
  std::uint64_t wireBytes_ = 0;       // of the body as it came, before any decoding
  std::size_t bodyBytes_ = 0;         // of the body decoded (kept, streamed or dropped)
  std::size_t bodyLeftOut_ = 0;
  bool bodyTooLarge_ = false;
  std::optional<std::string> bodyBroken_;  // why the body could not be read: broken, or refused
  std::string body_;

  bool failed_ = false;
  std::string failure_;  // what failed; empty when even that could not be recorded
};

}  // namespace korvane::http
