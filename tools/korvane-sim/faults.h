#pragma once
// Faults that the service can be told to inject, so clients can be tested against a misbehaving
// service: a delay, an HTML 404 page, a 500 whose body has only "statusText", a malformed or empty
// success body, a connection dropped without an answer, any status with a JSON error message, or an
// answer of a given status and raw body.
#include <mutex>
#include <optional>
#include <regex>
#include <string>

namespace korvane::sim {

enum class FaultKind {
  Delay,
  Html404,
  StatusTextOnly500,
  MalformedBody,
  EmptyBody,
  DropConnection,
  Status,
  Answer
};

struct Fault {
  FaultKind kind = FaultKind::Delay;
  int delayMs = 0;
  int status = 0;       // Status: the HTTP status to answer with (400 to 599)
  std::string message;  // Status: the "message" of the error body; empty: a text naming the fault
  std::string body;  // Answer: the raw body answered, with `status` (100 to 599), in place of the request's
  std::string pattern;   // ECMAScript regex searched in "METHOD /raw/path"; empty matches every request
  long long skip = 0;    // let this many matching requests through first
  long long count = -1;  // then inject into this many (-1: all)
};

// Parses a fault kind: "delay=MS", "html404", "500-status-text-only", "malformed-body", "empty-body",
// "drop-connection", "status=CODE", "answer=STATUS:BODY" (STATUS 100 to 599, BODY any bytes, even
// empty). nullopt for anything else.
std::optional<Fault> parseFaultKind(const std::string& text);

// The Content-Type of an Answer fault's body: HTML when it starts with "<" (after blanks), else JSON.
std::string answerContentType(const std::string& body);

// Decides, request by request, whether the fault applies; the fault can be replaced while the service
// runs. Thread-safe.
class FaultPlan {
 public:
  // Throws std::regex_error for a bad pattern.
  explicit FaultPlan(std::optional<Fault> fault);
  // Replaces the fault (nullopt: none) and starts counting matching requests afresh. Throws
  // std::regex_error for a bad pattern, leaving the old fault in place.
  void set(std::optional<Fault> fault);
  // The fault to inject into the request with this method and raw path, if any.
  std::optional<Fault> take(const std::string& method, const std::string& rawPath);

 private:
  std::mutex mutex_;
  std::optional<Fault> fault_;
  std::optional<std::regex> regex_;
  long long matched_ = 0;
};

}  // namespace korvane::sim
