/*
 * Keeps HTTP headers as a list searched from the front, and puts header names into their usual
 * spelling. Set and Add change the entry whose name matches without regard to case and append a
 * new one otherwise, so a name has one entry at most.
 */
#include "http/message.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"

namespace korvane::http {
namespace {

// Characters allowed in a header name (an HTTP token).
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

void HeaderMap::Set(std::string_view name, std::string_view value) {
  for (auto& [key, values] : entries_) {
    if (text::equalIgnoringCase(key, name)) {
      // Cuts the list down to this one value but leaves the name in the spelling it was first
      // given.
      values.assign(1, std::string(value));
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::vector<std::string>{std::string(value)});
}

void HeaderMap::Add(std::string_view name, std::string_view value) {
  for (auto& [key, values] : entries_) {
    if (text::equalIgnoringCase(key, name)) {
      values.emplace_back(value);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::vector<std::string>{std::string(value)});
}

void HeaderMap::Del(std::string_view name) {
  std::erase_if(entries_, [&](const Entry& e) { return text::equalIgnoringCase(e.first, name); });
}

std::string HeaderMap::Get(std::string_view name) const {
  for (const auto& [key, values] : entries_) {
    if (text::equalIgnoringCase(key, name) && !values.empty()) {
      return values.front();
    }
  }
  return "";
}

bool HeaderMap::Has(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return text::equalIgnoringCase(e.first, name); });
}

std::string canonicalHeaderKey(std::string_view name) {
  // One character outside the token set is enough to return the whole name as it came.
  if (!std::all_of(name.begin(), name.end(), isTokenChar)) {
    return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (auto& c : out) {
    c = upper ? text::asciiUpper(c) : text::asciiLower(c);
    // Set after each letter, for the next one: "x-REQUEST-id" becomes "X-Request-Id".
    upper = (c == '-');
  }
  return out;
}

}  // namespace korvane::http
