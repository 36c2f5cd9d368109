#pragma once
// Faults that the service can be told to inject, so clients can be tested against a misbehaving
// service: a delay, an HTML 404 page, a 500 whose body has only "statusText", a malformed or empty
// success body, a connection dropped without an answer, or an answer of a given status and body.
#include <atomic>
#include <optional>
#include <regex>
#include <string>

namespace korvane::sim {

enum class FaultKind { Delay, Html404, StatusTextOnly500, MalformedBody, EmptyBody, DropConnection, Answer };

struct Fault {
  FaultKind kind = FaultKind::Delay;
  int delayMs = 0;
  int status = 0;    // Answer: the status and the raw body answered in place of the request's
  std::string body;
  std::string pattern;   // ECMAScript regex searched in "METHOD /raw/path"; empty matches every request
  long long skip = 0;    // let this many matching requests through first
  long long count = -1;  // then inject into this many (-1: all)
};

// Parses a fault kind: "delay=MS", "html404", "500-status-text-only", "malformed-body", "empty-body",
// "drop-connection", "answer=STATUS:BODY" (STATUS 100 to 599, BODY any bytes, even empty). nullopt for
// anything else.
std::optional<Fault> parseFaultKind(const std::string& text);

// The Content-Type of an Answer fault's body: HTML when it starts with "<" (after blanks), else JSON.
std::string answerContentType(const std::string& body);

// Decides, request by request, whether the fault applies. Thread-safe.
class FaultPlan {
 public:
  explicit FaultPlan(std::optional<Fault> fault);
  // The fault to inject into the request with this method and raw path, if any.
  std::optional<Fault> take(const std::string& method, const std::string& rawPath);

 private:
  std::optional<Fault> fault_;
  std::optional<std::regex> regex_;
  std::atomic<long long> matched_{0};
};

}  // namespace korvane::sim
