#pragma once
// One answer of the service, and the error answers every part of it gives the same way.
#include <string>
#include <utility>
#include <vector>

#include "store.h"

namespace korvane::sim {

// One answer: status, body (empty for none) and extra headers; JSON unless contentType says otherwise.
struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;
};

// An error answer with the service's error body {"statusText","moreInfo","message","exception"}.
Reply errorReply(int status, const std::string& exception, const std::string& message,
                 const std::string& moreInfo = "");

// The error answer of a refusal.
Reply fromRefusal(const Refusal& r);

// The JSON answer of an outcome with `okStatus`, or the error answer of its refusal.
Reply fromOutcome(const Outcome& o, int okStatus = 200);

// 405 for `method` on `where`, naming the methods allowed there (also in the Allow header).
Reply methodNotAllowed(const std::string& method, const std::string& where, const std::string& allow);

}  // namespace korvane::sim
