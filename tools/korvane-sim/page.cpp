/*
 * Answers the web page's requests under /ui/: a few fixed files from the embedded assets, and
 * state.json, the live state. For the state, servePage takes the revision the page already has
 * from the query and hands it to the store along with deploymentOf, which draws a deployment as
 * JSON text. pageState then joins those texts with the clock, the controls and the removed
 * deployments. No request changes a deployment through this code, and nothing is kept here between
 * requests.
 */
#include "page.h"

#include <chrono>
#include <string_view>

#include "page_assets.h"
#include "whole_number.h"
#include "wire.h"

namespace korvane::sim {
namespace {

struct PageFile {
  std::string_view name;  // under /ui/
  std::string_view asset;
  std::string_view contentType;
};

// The empty name answers /ui/ itself with the index page.
const PageFile kFiles[] = {{"", "index.html", "text/html; charset=utf-8"},
                           {"index.html", "index.html", "text/html; charset=utf-8"},
                           {"style.css", "style.css", "text/css; charset=utf-8"},
                           {"page.js", "page.js", "text/javascript; charset=utf-8"}};

std::string assetText(std::string_view name) {
  // The size is passed, so the data needs no NUL at its end.
  for (const EmbeddedAsset& a : embeddedAssets())
    if (name == a.name) return std::string(reinterpret_cast<const char*>(a.data), a.size);
  return {};
}

double seconds(Nanos d) {
  return std::chrono::duration<double>(d).count();
}

// Rounds down to whole milliseconds first: 1234.5678 s becomes 1234.567.
double epochSeconds(ServiceTime t) {
  // Milliseconds are all the page shows; fewer digits keep the state short.
  return static_cast<double>(std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count()) /
         1000;
}

Json groupOf(const Group& g) {
  return Json{{"label", g.label}, {"size", g.currentSize}, {"initial", g.initialSize}};
}

// A deployment as the page draws it: each phase's planned length, the time it has run (paused time
// and rollbacks not counted) and whether it is done, running or still to come.
std::string deploymentOf(const Deployment& d) {
  const int current = static_cast<int>(d.currentPhase);
  Json phases = Json::array();
  for (int i = 0; i < kPhaseCount; ++i) {
    const PhaseRecord& p = d.phases[static_cast<std::size_t>(i)];
    // The current phase counts as done once its completion is set, as when it waits for a manual
    // step or the deployment has failed in it.
    const bool done = i < current || (i == current && p.completion);
    // A phase's `ran` is filled in when it stops, so the one still open takes its time from the
    // deployment's `phaseActive`.
    phases.push_back(Json{{"desired", p.desiredSeconds},
                          {"elapsed", done           ? seconds(p.ran)
                                      : i == current ? seconds(d.phaseActive)
                                                     : 0.0},
                          {"state", done           ? "done"
                                    : i == current ? "active"
                                                   : "pending"}});
  }
  // False while paused, rolling back or waiting for a step: the phase's time stands still then.
  const bool running =
      d.status == Status::InProgress && !d.phases[static_cast<std::size_t>(current)].completion;
  // The reason is held back until `failedIn` is set, because a failure arranged for a later phase
  // already has its text. Labels and descriptions with invalid UTF-8 get replacement characters;
  // dump() would throw otherwise.
  return Json{{"id", d.id},
              {"seq", d.sequence},
              {"space_id", d.spaceId},
              {"space", d.space},
              {"org", d.org},
              {"label", d.label},
              {"description", d.description},
              {"status", statusText(d.status)},
              {"phase", current},
              {"algorithm", algorithmText(d.algorithm)},
              {"auto", d.autoTransition},
              {"a", groupOf(d.groupA)},
              {"b", groupOf(d.groupB)},
              {"phases", std::move(phases)},
              {"running", running},
              {"failed_in", d.failedIn ? Json(*d.failedIn) : Json(nullptr)},
              {"reason", d.failedIn ? d.failReason : std::string()},
              {"message", d.statusMessages.empty() ? std::string() : d.statusMessages.back()}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "x=1&since=42" gives 42. A missing or unreadable number gives 0.
long long revisionOf(const std::string& query) {
  const std::string key = "since=";
  std::size_t pos = 0;
  // `pos` may equal the size, which compare() accepts; any further and it would throw. After the
  // last parameter `pos` is one past the size, which ends the loop.
  while (pos <= query.size()) {
    const std::size_t amp = std::min(query.find('&', pos), query.size());
    // Compared only where a parameter begins, so "notsince=5" does not match.
    if (query.compare(pos, key.size(), key) == 0) {
      const std::size_t start = pos + key.size();
      return wholeNumber<long long>(std::string_view(query).substr(start, amp - start)).value_or(0);
    }
    pos = amp + 1;
  }
  return 0;
}

}  // namespace

// `clock` may be null: the speed is then 1 and the clock not held.
std::string pageState(const PageView& view, Controls& controls, ScaledClock* clock) {
  const double speed = clock ? clock->speed() : 1.0;
  const Json state{{"revision", view.revision},
                   {"full", view.full},
                   {"clock",
                    {{"service", epochSeconds(view.now)},
                     {"wall", epochSeconds(std::chrono::system_clock::now())},
                     {"speed", speed},
                     {"held", clock && clock->held()}}},
                   {"note", fastClockNote(speed)},
                   {"controls", controls.status()},
                   {"removed", view.removed}};
  // The deployments go in as the texts they already are: a full state holds thousands.
  std::string text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Takes off the object's closing brace so that one more member can follow: {"a":1} goes on as
  // {"a":1,"deployments":[...]}. The comma is right because `state` always has members.
  text.pop_back();
  text += ",\"deployments\":[";
  for (std::size_t i = 0; i < view.deployments.size(); ++i) {
    if (i > 0) text += ',';
    text += view.deployments[i];
  }
  text += "]}";
  return text;
}

Reply servePage(Store& store, Controls& controls, ScaledClock* clock, const std::string& method,
                const std::string& path, const std::string& query) {
  if (method != "GET") {
    Reply r = errorReply(405, "MethodNotAllowedException", "The web page is read-only");
    r.headers.emplace_back("Allow", "GET");
    return r;
  }
  Reply r;
  // The path must begin with /ui/: "/ui/page.js" gives "page.js", and substr throws on a path
  // shorter than the prefix.
  const std::string name = path.substr(std::string("/ui/").size());
  if (name == "state.json") {
    r.body = pageState(store.pageView(revisionOf(query), deploymentOf), controls, clock);
    r.contentType = "application/json; charset=utf-8";  // small, and never worth the slow compression
  } else {
    // Only names in the table are found, by exact match; the path is never used to open a file.
    const PageFile* file = nullptr;
    for (const PageFile& f : kFiles)
      if (name == f.name) file = &f;
    if (!file) return errorReply(404, "ResourceNotFoundException", "No such page: " + path);
    r.body = assetText(file->asset);
    r.contentType = std::string(file->contentType);
  }
  // Assigns the whole list, so a header added to `r` before this line would be lost.
  r.headers = {{"Cache-Control", "no-store"},
               {"Content-Security-Policy",
                "default-src 'none'; script-src 'self'; style-src 'self'; "
                "connect-src 'self'; img-src 'self'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"}};
  return r;
}

}  // namespace korvane::sim
