#include "http/answer_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <new>

#include "text/ascii.h"

namespace korvane::http {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "GET" -> "Get", the operation word of the client's error texts.
std::string operationWord(std::string_view method) {
  return method.empty() ? std::string() : method.front() + text::asciiLower(method.substr(1));
}

bool isRedirect(int status) {
  return status >= 300 && status < 400;
}

}  // namespace

std::vector<std::string> requestHeaderLines(const Request& request) {
  std::vector<std::string> lines;
  for (const auto& [name, values] : request.Header.entries()) {
    for (const auto& value : values) lines.push_back(name + ": " + value);
  }
  if (request.Method != "HEAD") lines.emplace_back("Accept-Encoding: gzip");
  return lines;
}

AnswerReader::AnswerReader(const Request& request, const RequestHeadersHook& onRequestHeaders,
                           BodyLimits limits, const BodySink* sink)
    : request_(request), onRequestHeaders_(onRequestHeaders), limits_(limits), sink_(sink) {}

AnswerReader::~AnswerReader() = default;

// Keeps the first failure; recording it must not throw in turn.
void AnswerReader::fail(std::string what) noexcept {
  if (failed_) return;
  failed_ = true;
  try {
    failure_ = std::move(what);
  } catch (...) {
  }
}

// Runs work; an exception becomes the transfer's failure, so that none unwinds through the driver.
template <class Work>
bool AnswerReader::guarded(Work&& work) noexcept {
  if (failed_) return false;
  try {
    return work() && !failed_;
  } catch (const std::bad_alloc&) {
    fail("out of memory");
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("unexpected failure");
  }
  return false;
}

bool AnswerReader::requestSent(std::string_view headerBlock) noexcept {
  return guarded([&] {
    if (!requestShown_ && onRequestHeaders_) {
      requestShown_ = true;
      onRequestHeaders_(headerBlock);
    }
    return true;
  });
}

void AnswerReader::startAnswer(std::string_view line) {
  // A body already handed to the sink cannot be taken back: the library passes on no body of an
  // answer it follows, so this does not happen, but should it, the transfer is abandoned.
  if (plan_.streaming && bodyBytes_ > 0) {
    fail("a second response followed a body already read");
    return;
  }
  statusLine_.assign(line);
  status_ = 0;
  if (const auto space = statusLine_.find(' '); space != std::string::npos) {
    std::from_chars(statusLine_.data() + space + 1, statusLine_.data() + statusLine_.size(), status_);
  }
  headerLines_.clear();
  headersDone_ = false;
  fields_ = HeaderMap{};
  plan_ = BodyPlan{};
  gzip_.reset();
  wireBytes_ = 0;
  bodyBytes_ = 0;
  bodyLeftOut_ = 0;
  bodyTooLarge_ = false;
  bodyBroken_.reset();
  body_.clear();
}

bool AnswerReader::statusLine(std::string_view line) noexcept {
  return guarded([&] {
    startAnswer(line);
    return true;
  });
}

bool AnswerReader::headerLine(std::string_view line) noexcept {
  return guarded([&] {
    if (headersDone_ || line.empty()) return true;  // a trailer is no header field
    if ((line.front() == ' ' || line.front() == '\t') && !headerLines_.empty()) {
      headerLines_.back() += ' ';
      headerLines_.back() += trimmed(line);
    } else {
      headerLines_.emplace_back(line);
    }
    return true;
  });
}

// The header fields as the service's other clients keep them: names in canonical form, values
// trimmed. The transfer encoding is no field of theirs; of a chunked answer neither are its declared
// length nor the names of its trailers; and once gzip is undone, the encoding and the length no
// longer describe the body.
void AnswerReader::planBody() {
  for (const auto& line : headerLines_) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    fields_.Add(canonicalHeaderKey(trimmed(std::string_view(line).substr(0, colon))),
                trimmed(std::string_view(line).substr(colon + 1)));
  }
  const bool hadTransferEncoding = fields_.Has("Transfer-Encoding");
  plan_.chunked = hadTransferEncoding && text::equalIgnoringCase(fields_.Get("Transfer-Encoding"), "chunked");
  fields_.Del("Transfer-Encoding");
  if (plan_.chunked) {
    fields_.Del("Content-Length");
    fields_.Del("Trailer");
  } else if (fields_.Has("Content-Length")) {
    std::uint64_t length = 0;
    const std::string declared = fields_.Get("Content-Length");
    const auto [end, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    if (ec == std::errc{} && end == declared.data() + declared.size()) plan_.declared = length;
  }
  const bool mayHaveBody = request_.Method != "HEAD" && status_ >= 200 && status_ != 204 && status_ != 304 &&
                           plan_.declared != std::uint64_t{0};
  if (mayHaveBody && text::equalIgnoringCase(fields_.Get("Content-Encoding"), "gzip")) {
    gzip_ = std::make_unique<GzipStream>();
    fields_.Del("Content-Encoding");
    fields_.Del("Content-Length");
  }
  plan_.dropExcess = status_ >= 400;
  plan_.limit = plan_.dropExcess ? limits_.error : limits_.success;
  plan_.streaming = !plan_.dropExcess && sink_ != nullptr && *sink_;
}

bool AnswerReader::headersEnd() noexcept {
  return guarded([&] {
    if (headersDone_) return true;  // the end of the trailers
    headersDone_ = true;
    planBody();
    if (gzip_ || !plan_.declared) return true;
    // An answer the transport follows has its body skipped, whatever its length.
    const bool followed = isRedirect(status_) && fields_.Has("Location");
    if (*plan_.declared > plan_.limit && !plan_.dropExcess && !followed) {
      bodyTooLarge_ = true;  // refused before any of it is received
      return false;
    }
    if (!plan_.streaming) {
      body_.reserve(std::min<std::uint64_t>(*plan_.declared, plan_.limit) + simdjson::SIMDJSON_PADDING);
    }
    return true;
  });
}

// Keeps, streams or drops decoded body bytes within the limit.
bool AnswerReader::deliver(std::string_view bytes) {
  std::size_t keep = bytes.size();
  if (bodyBytes_ + keep > plan_.limit) {
    if (!plan_.dropExcess) {
      bodyTooLarge_ = true;
      return false;
    }
    keep = plan_.limit - bodyBytes_;
    bodyLeftOut_ += bytes.size() - keep;
  }
  bodyBytes_ += keep;
  if (keep == 0) return true;
  if (plan_.streaming) {
    if (auto refused = (*sink_)(bytes.substr(0, keep))) {
      bodyBroken_ = refused->text();
      return false;
    }
  } else {
    body_.append(bytes.data(), keep);
  }
  return true;
}

bool AnswerReader::body(std::string_view bytes) noexcept {
  return guarded([&] {
    if (!headersDone_) headersEnd();
    if (bodyTooLarge_ || bodyBroken_) return false;
    wireBytes_ += bytes.size();
    if (!gzip_) return deliver(bytes);
    if (gzip_->write(bytes, [this](std::string_view out) { return deliver(out); })) return true;
    if (!bodyTooLarge_ && !bodyBroken_) bodyBroken_ = gzip_->error();
    return false;
  });
}

std::string AnswerReader::errorPrefix(const TransferEnd& end) const {
  return operationWord(request_.Method) + " \"" + (end.lastUrl.empty() ? request_.Url : end.lastUrl) + "\": ";
}

TransportResult AnswerReader::finish(const TransferEnd& end) {
  using Kind = TransferEnd::Kind;
  TransportResult result;
  if (failed_) {
    result.transportError = errorPrefix(end) + (failure_.empty() ? "out of memory" : failure_);
    return result;
  }
  const bool haveAnswer = headersDone_ && status_ > 0;
  const bool redirectPending = isRedirect(status_) && fields_.Has("Location");
  if (!haveAnswer || (end.kind != Kind::Complete && (redirectPending || end.kind == Kind::TooManyRedirects ||
                                                     end.kind == Kind::LeftHttps))) {
    // The address named is the one last asked, a redirect's target that was refused; after too many
    // redirects it is the last answer's Location as written, as the service's other clients name it.
    if (end.kind == Kind::TooManyRedirects && !fields_.Get("Location").empty()) {
      TransferEnd named = end;
      named.lastUrl = fields_.Get("Location");
      result.transportError = errorPrefix(named) + "stopped after 10 redirects";
      return result;
    }
    const std::string detail = end.kind == Kind::TooManyRedirects ? "stopped after 10 redirects"
                               : end.kind == Kind::LeftHttps
                                   ? "refused to follow a redirect from HTTPS to plain HTTP"
                               : end.detail.empty() ? "EOF"
                                                    : end.detail;
    result.transportError = errorPrefix(end) + detail;
    return result;
  }

  result.statusLine = statusLine_;
  result.response.StatusCode = status_;
  // "HTTP/1.1 404 Not Found" -> "404 Not Found"
  const auto space = statusLine_.find(' ');
  result.response.Status = space == std::string::npos ? std::to_string(status_)
                                                      : std::string(trimmed(statusLine_.substr(space + 1)));
  result.response.Header = std::move(fields_);
  // The trace shows the lines as received, less those of an encoding already undone.
  for (auto& line : headerLines_) {
    const auto colon = line.find(':');
    const std::string name =
        colon == std::string::npos ? std::string() : canonicalHeaderKey(trimmed(line.substr(0, colon)));
    if (gzip_ && (name == "Content-Encoding" || name == "Content-Length")) continue;
    result.headerLines.push_back(std::move(line));
  }

  // The first thing that went wrong with the body is the read error.
  const bool cutShort = end.kind == Kind::ClosedEarly ||
                        (end.kind == Kind::Complete && plan_.declared && wireBytes_ < *plan_.declared);
  if (bodyTooLarge_) {
    result.readError = "response body larger than " + std::to_string(plan_.limit) + " bytes";
  } else if (bodyBroken_) {
    result.readError = *bodyBroken_;
  } else if (cutShort) {
    result.readError = "unexpected EOF";
  } else if (end.kind != Kind::Complete) {
    result.readError = end.detail;
  } else if (gzip_ && !gzip_->finish()) {
    result.readError = gzip_->error();
  }
  result.body = std::move(body_);
  result.bodyLeftOut = bodyLeftOut_;
  if (result.body.capacity() < result.body.size() + simdjson::SIMDJSON_PADDING) {
    result.body.reserve(result.body.size() + simdjson::SIMDJSON_PADDING);
  }
  return result;
}

}  // namespace korvane::http
