/*
 * Routes a request by the number of path segments, then by method, to the store, and turns the
 * outcome into a reply. The path is judged before the method, so an unknown action is a 404
 * whatever the method, while a known path with a wrong method is a 405.
 */
#include "service_api.h"

#include <algorithm>

#include "wire.h"

namespace korvane::sim {
namespace {

// Compares whole pieces between '&' without decoding: "a=1&force=true" matches in its second
// piece, "force=1" does not. After the last piece pos is size + 1, which ends the loop.
bool queryFlag(const std::string& query, const std::string& name) {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    const std::size_t amp = std::min(query.find('&', pos), query.size());
    if (query.compare(pos, amp - pos, name + "=true") == 0) return true;
    pos = amp + 1;
  }
  return false;
}

}  // namespace

Reply serveService(Store& store, const ServiceInfo& info, const std::string& method,
                   const std::vector<std::string>& segments, const std::string& path,
                   const std::string& query, const std::string& body) {
  const Reply unknown =
      errorReply(404, "ResourceNotFoundException", "No such resource: " + method + " " + path);
  const std::size_t n = segments.size();
  if (n == 1 && segments[0] == "info") {
    if (method != "GET") return methodNotAllowed(method, path, "GET");
    return Reply{200, infoJson(info.cloudBackends, info.version, info.uiUrl), {}, {}};
  }
  // The length test comes first, so segments[1] is not read when there are fewer than two.
  if (n < 2 || segments[1] != "update") return unknown;
  const std::string& space = segments[0];
  if (n == 2) {
    // A set listBody replaces only this answer; a POST still creates in the store.
    if (method == "GET") return Reply{200, info.listBody ? *info.listBody : store.list(space), {}, {}};
    if (method == "POST") return fromOutcome(store.create(space, body), 201);
    return methodNotAllowed(method, path, "GET, POST");
  }
  const std::string& key = segments[2];
  if (n == 3) {
    if (method == "GET") return fromOutcome(store.get(space, key));
    if (method == "DELETE") {
      if (auto refusal = store.remove(space, key, queryFlag(query, "force"))) return fromRefusal(*refusal);
      return Reply{204, "", {}, {}};
    }
    return methodNotAllowed(method, path, "GET, DELETE");
  }
  // Four segments, or more than five, fall through to the 404 at the end.
  if (n == 5 && segments[3] == "action") {
    const std::string& action = segments[4];
    if (action != "step" && action != "abort" && action != "pause" && action != "resume") return unknown;
    if (method != "PUT") return methodNotAllowed(method, path, "PUT");
    if (action == "step") return fromOutcome(store.step(space, key, body));
    if (action == "abort") return fromOutcome(store.abort(space, key, body));
    if (action == "pause") return fromOutcome(store.pause(space, key));
    return fromOutcome(store.resume(space, key));
  }
  return unknown;
}

}  // namespace korvane::sim
