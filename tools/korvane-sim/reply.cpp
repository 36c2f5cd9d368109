/*
 * Builds the error and outcome answers; the refusal and 405 helpers all go through errorReply, so
 * error bodies have one shape. An empty contentType, as left here, means JSON.
 */
#include "reply.h"

#include "wire.h"

namespace korvane::sim {

Reply errorReply(int status, const std::string& exception, const std::string& message,
                 const std::string& moreInfo) {
  return Reply{status, errorBody(status, exception, message, moreInfo), {}, {}};
}

Reply fromRefusal(const Refusal& r) {
  return errorReply(r.status, r.exception, r.message);
}

// okStatus counts only when the outcome holds a body; a refusal brings its own status.
Reply fromOutcome(const Outcome& o, int okStatus) {
  if (const auto* r = std::get_if<Refusal>(&o)) return fromRefusal(*r);
  return Reply{okStatus, std::get<std::string>(o), {}, {}};
}

Reply methodNotAllowed(const std::string& method, const std::string& where, const std::string& allow) {
  Reply r = errorReply(405, "MethodNotAllowedException", "Method " + method + " is not allowed on " + where);
  r.headers.emplace_back("Allow", allow);
  return r;
}

}  // namespace korvane::sim
