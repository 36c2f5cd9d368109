#include "faults.h"

#include <charconv>

namespace korvane::sim {

std::optional<Fault> parseFaultKind(const std::string& text) {
  Fault f;
  if (text.rfind("delay=", 0) == 0) {
    const std::string ms = text.substr(6);
    auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), f.delayMs);
    if (ec != std::errc() || end != ms.data() + ms.size() || ms.empty() || f.delayMs < 0) return std::nullopt;
    f.kind = FaultKind::Delay;
  } else if (text == "html404") {
    f.kind = FaultKind::Html404;
  } else if (text == "500-status-text-only") {
    f.kind = FaultKind::StatusTextOnly500;
  } else if (text == "malformed-body") {
    f.kind = FaultKind::MalformedBody;
  } else if (text == "empty-body") {
    f.kind = FaultKind::EmptyBody;
  } else if (text == "drop-connection") {
    f.kind = FaultKind::DropConnection;
  } else if (text.rfind("answer=", 0) == 0) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const char* first = text.data() + 7;
    const char* last = text.data() + colon;
    auto [end, ec] = std::from_chars(first, last, f.status);
    if (ec != std::errc() || end != last || first == last || f.status < 100 || f.status > 599) {
      return std::nullopt;
    }
    f.kind = FaultKind::Answer;
    f.body = text.substr(colon + 1);
  } else {
    return std::nullopt;
  }
  return f;
}

std::string answerContentType(const std::string& body) {
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  return start != std::string::npos && body[start] == '<' ? "text/html; charset=utf-8" : "application/json";
}

FaultPlan::FaultPlan(std::optional<Fault> fault) : fault_(std::move(fault)) {
  if (fault_ && !fault_->pattern.empty()) regex_.emplace(fault_->pattern, std::regex::ECMAScript);
}

std::optional<Fault> FaultPlan::take(const std::string& method, const std::string& rawPath) {
  if (!fault_) return std::nullopt;
  if (regex_ && !std::regex_search(method + " " + rawPath, *regex_)) return std::nullopt;
  const long long n = matched_++;
  if (n < fault_->skip) return std::nullopt;
  if (fault_->count >= 0 && n >= fault_->skip + fault_->count) return std::nullopt;
  return fault_;
}

}  // namespace korvane::sim
