#pragma once
// Faults that the service can be told to inject, so clients can be tested against a misbehaving
// service: a delay, an HTML 404 page, a 500 whose body has only "statusText", a malformed or empty
// success body, a connection dropped without an answer, any status with a JSON error message, or an
// answer of a given status and raw body.
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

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
  std::string spec;  // the kind as it was given, e.g. "status=503"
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
// Why parseFaultKind refuses `text`, in the user's words: what is wrong with its value, or the kinds
// there are.
std::string faultKindError(const std::string& text);

// The Content-Type of an Answer fault's body: HTML when it starts with "<" (after blanks), else JSON.
std::string answerContentType(const std::string& body);

// A fault set, with what it has done so far.
struct FaultState {
  int id = 0;  // numbered from 1 as faults are set, never reused while the service runs
  Fault fault;
  long long matched = 0;   // matching requests that reached it
  long long injected = 0;  // of those, the ones it was injected into
};

// Decides, request by request, whether a fault applies. Faults are tried in the order they were set:
// a request goes on past a fault whose path does not match it or that lets it through (skip, count
// used up), and the first fault that takes it is injected. Each fault counts only the requests that
// reach it. The faults can be changed while the service runs. Thread-safe.
class FaultPlan {
 public:
  // Throws std::regex_error for a bad pattern.
  explicit FaultPlan(std::optional<Fault> fault = std::nullopt);
  // Replaces every fault with these (none: no fault); throws std::regex_error for a bad pattern,
  // leaving the faults as they were.
  void replace(const std::vector<Fault>& faults);
  // Adds a fault after the others and returns its id; throws std::regex_error for a bad pattern.
  int add(const Fault& fault);
  // Removes the fault with this id; false when there is none.
  bool remove(int id);
  // The faults set, in order.
  std::vector<FaultState> list();
  // The fault to inject into the request with this method and raw path, if any.
  std::optional<Fault> take(const std::string& method, const std::string& rawPath);

 private:
  struct Entry {
    FaultState state;
    std::optional<std::regex> regex;
  };
  static Entry entryOf(const Fault& fault, int id);

  std::mutex mutex_;
  std::vector<Entry> entries_;
  int lastId_ = 0;
};

}  // namespace korvane::sim
