/*
 * Turns the text of a fault into a Fault and decides, request by request, which fault strikes. The
 * parser fills in only the kind and its value, so pattern, skip and count keep their defaults
 * until a caller sets them. The plan keeps its entries in order with their counters, and one mutex
 * covers both changing the list and taking from it, so a change falls between two requests.
 * Callers receive copies, not references into the list.
 */
#include "faults.h"
#include "whole_number.h"

#include <algorithm>

namespace korvane::sim {

std::optional<Fault> parseFaultKind(const std::string& text) {
  Fault f;
  f.spec = text;
  if (text.rfind("delay=", 0) == 0) {
    const auto ms = wholeNumber<decltype(f.delayMs)>(std::string_view(text).substr(6));
    if (!ms || *ms < 0) return std::nullopt;
    f.delayMs = *ms;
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
    // The first colon ends the status, so the body may hold more of them: "answer=503:a:b" gives
    // status 503 and body "a:b". The prefix has no colon, so colon - 7 cannot go below zero.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto status = wholeNumber<decltype(f.status)>(std::string_view(text).substr(7, colon - 7));
    if (!status || *status < 100 || *status > 599) return std::nullopt;
    f.status = *status;
    f.kind = FaultKind::Answer;
    f.body = text.substr(colon + 1);
  } else if (text.rfind("status=", 0) == 0) {
    const auto status = wholeNumber<decltype(f.status)>(std::string_view(text).substr(7));
    if (!status || *status < 400 || *status > 599) return std::nullopt;
    f.status = *status;
    f.kind = FaultKind::Status;
  } else {
    return std::nullopt;
  }
  return f;
}

std::string faultKindError(const std::string& text) {
  if (text.rfind("delay=", 0) == 0)
    return "delay=MS takes a whole number of milliseconds, not " + text.substr(6);
  if (text.rfind("status=", 0) == 0)
    return "status=CODE takes a status from 400 to 599, not " + text.substr(7);
  if (text.rfind("answer=", 0) == 0)
    return "answer=STATUS:BODY takes a status from 100 to 599, then a colon and the body";
  return "\"fault\" must be one of delay=MS, html404, 500-status-text-only, malformed-body, empty-body, "
         "drop-connection, status=CODE, answer=STATUS:BODY";
}

std::string answerContentType(const std::string& body) {
  // An empty or all-blank body finds no start and counts as JSON.
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  return start != std::string::npos && body[start] == '<' ? "text/html; charset=utf-8" : "application/json";
}

FaultPlan::FaultPlan(std::optional<Fault> fault) {
  if (fault) add(*fault);
}

FaultPlan::Entry FaultPlan::entryOf(const Fault& fault, int id) {
  Entry e{FaultState{id, fault, 0, 0}, std::nullopt};
  // The pattern is compiled once here, so a bad one throws before its entry reaches the list.
  if (!fault.pattern.empty()) e.regex.emplace(fault.pattern, std::regex::ECMAScript);
  return e;
}

void FaultPlan::replace(const std::vector<Fault>& faults) {
  std::vector<Entry> entries;
  std::lock_guard lock(mutex_);
  // Ids are counted on a local copy, so a throw leaves lastId_ alone too. With lastId_ at 4, two
  // new faults become 5 and 6.
  int id = lastId_;
  for (const Fault& f : faults) entries.push_back(entryOf(f, ++id));  // may throw: nothing changed yet
  entries_ = std::move(entries);
  lastId_ = id;
}

int FaultPlan::add(const Fault& fault) {
  std::lock_guard lock(mutex_);
  // The counter moves only after the entry is in, so a bad pattern uses up no id.
  entries_.push_back(entryOf(fault, lastId_ + 1));
  return ++lastId_;
}

bool FaultPlan::remove(int id) {
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.state.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<FaultState> FaultPlan::list() {
  std::lock_guard lock(mutex_);
  std::vector<FaultState> out;
  for (const Entry& e : entries_) out.push_back(e.state);
  return out;
}

std::optional<Fault> FaultPlan::take(const std::string& method, const std::string& rawPath) {
  const std::string request = method + " " + rawPath;
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_) {
    FaultState& f = e.state;
    if (e.regex && !std::regex_search(request, *e.regex)) continue;
    // n is the number of matches before this one. With skip 2 and count 3, n of 0 and 1 pass on, 2
    // to 4 are injected, and from 5 on requests pass to the next fault.
    const long long n = f.matched++;
    if (n < f.fault.skip) continue;
    if (f.fault.count >= 0 && n >= f.fault.skip + f.fault.count) continue;
    ++f.injected;
    return f.fault;
  }
  return std::nullopt;
}

}  // namespace korvane::sim
