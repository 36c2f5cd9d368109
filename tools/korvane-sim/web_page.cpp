/*
 * Keeps the whole web page in the program as three text constants and hands them out by name. The
 * HTML refers to its style sheet and script by relative names, and webFile maps those names to
 * entries of one table. Once loaded, the script runs by itself: it fetches state.json, a name
 * webFile answers with nullptr, and rebuilds the list of deployments from the answer. The three
 * texts are tied together by element ids and class names, so renaming one of them means changing
 * it in the others too.
 */
#include "web_page.h"

namespace korvane::sim {
namespace {

// The script looks up the ids service-time, held, spaces and updated, so they must stay. It is
// loaded with defer, so these elements exist before it runs. The "Loading…" paragraph sits inside
// the spaces element and disappears when the first answer is drawn, because the script replaces
// all children there. Links are relative and resolve against the directory the page is served
// from.
constexpr std::string_view kHtml = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>korvane-sim</title>
<link rel="stylesheet" href="style.css">
<script src="page.js" defer></script>
</head>
<body>
<header>
<h1>korvane-sim</h1>
<p id="clock">service time: <span id="service-time">…</span> <span id="held"></span></p>
</header>
<main id="spaces"><p id="empty">Loading…</p></main>
<noscript><p>This page draws the deployments with a small script; allow scripts for this address.</p></noscript>
<footer><p>Read-only view of the local service. Updated every second; <span id="updated">not yet updated</span>.</p></footer>
</body>
</html>
)html";

// Class names such as status-PAUSED are put together by the script from the status text, so a new
// status needs a rule here to get a colour. The phase classes done, active and failed colour the
// bar; a pending phase has no rule and keeps an empty bar.
constexpr std::string_view kCss =
    R"css(body { font: 14px/1.4 system-ui, sans-serif; margin: 0 2em 2em; color: #1d2733; background: #f6f7f9; }
header { display: flex; align-items: baseline; gap: 2em; }
h1 { font-size: 20px; }
h2 { font-size: 16px; margin: 1.5em 0 .5em; }
.guid, .id, #updated { color: #66717d; font-family: ui-monospace, monospace; font-size: 12px; }
#held { color: #9a5b00; font-weight: bold; }
table { border-collapse: collapse; width: 100%; background: #fff; box-shadow: 0 1px 2px #0002; }
th, td { text-align: left; padding: 6px 8px; border-bottom: 1px solid #e3e6ea; vertical-align: top; }
th { font-weight: 600; background: #eef1f4; }
.status { font-weight: 600; white-space: nowrap; }
.status-IN_PROGRESS { color: #0b62c4; } .status-COMPLETED { color: #1a7f37; } .status-PAUSED { color: #9a5b00; }
.status-FAILED { color: #c62828; } .status-ABORTING, .status-ABORTED { color: #8a3ab9; }
.phases { display: flex; gap: 4px; min-width: 420px; }
.phase { flex: 1; }
.phase-name { font-size: 11px; font-weight: 600; color: #4a5561; }
.phase-time { font-size: 11px; color: #66717d; white-space: nowrap; }
.bar { height: 10px; background: #e3e6ea; border-radius: 3px; overflow: hidden; }
.fill { height: 100%; background: #6aa2e6; width: 0; transition: width .8s linear; }
.phase.done .fill { background: #43a047; }
.phase.active .fill { background: #1e6fd9; }
.phase.failed .fill { background: #c62828; }
.message { color: #4a5561; font-size: 12px; }
)css";

// A bar is elapsed over desired, clamped to 0..100%: 45 of 60 seconds gives 75%. A desired time of
// zero is never divided by; such a phase shows full when done and empty when active. In a failed
// or aborted deployment the current phase is drawn as failed whatever its own state. The list is
// copied before it is reversed, which leaves the fetched state as it was. The next refresh is set
// only after the last one has ended, so requests do not pile up, and after an error the old
// drawing stays while it tries again.
constexpr std::string_view kJs = R"js('use strict';
// Draws the service's deployments from state.json; every service text goes in through textContent.
(function () {
  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = String(text);
    return node;
  }

  function duration(seconds) {
    let s = Math.max(0, Math.floor(seconds));
    const h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
    s %= 60;
    if (h > 0) return h + 'h' + m + 'm' + s + 's';
    if (m > 0) return m + 'm' + s + 's';
    return s + 's';
  }

  function phaseCell(d) {
    const phases = el('div', 'phases');
    d.phases.forEach(function (p, i) {
      const failed = (d.status === 'FAILED' || d.status === 'ABORTING' || d.status === 'ABORTED') && i === d.current_phase;
      const box = el('div', 'phase ' + (failed ? 'failed' : p.state));
      box.dataset.phase = p.name;
      const name = el('div', 'phase-name', p.name);
      const time = el('div', 'phase-time', p.state === 'pending' ? duration(p.desired)
                                                                 : duration(p.elapsed) + ' of ' + duration(p.desired));
      const bar = el('div', 'bar');
      const fill = el('div', 'fill');
      let fraction = 0;
      if (p.state === 'done') fraction = p.desired > 0 ? p.elapsed / p.desired : 1;
      else if (p.state === 'active' && p.desired > 0) fraction = p.elapsed / p.desired;
      fill.style.width = Math.round(Math.min(1, Math.max(0, fraction)) * 100) + '%';
      bar.append(fill);
      box.append(name, bar, time);
      phases.append(box);
    });
    return phases;
  }

  function spaceSection(space) {
    const section = el('section', 'space');
    section.dataset.space = space.space_id;
    const title = el('h2');
    title.append(el('span', '', 'Space ' + space.space + ' of ' + space.org + ' '), el('span', 'guid', space.space_id));
    section.append(title);
    const table = el('table');
    const head = el('tr');
    ['Label', 'Status', 'Groups', 'Phases'].forEach(function (h) { head.append(el('th', '', h)); });
    table.append(head);
    space.deployments.slice().reverse().forEach(function (d) {
      const row = el('tr', 'deployment');
      row.dataset.id = d.id;
      const label = el('td', 'label');
      label.append(el('div', 'name', d.label || '(no label)'), el('div', 'id', d.id));
      if (d.description) label.append(el('div', 'message', d.description));
      const groups = el('td', 'groups', d.group_A + ' → ' + d.group_B);
      const phases = el('td');
      phases.append(phaseCell(d), el('div', 'message', d.last_message));
      row.append(label, el('td', 'status status-' + d.status, d.status), groups, phases);
      table.append(row);
    });
    section.append(table);
    return section;
  }

  function draw(state) {
    document.getElementById('service-time').textContent = state.service_time;
    document.getElementById('held').textContent = state.held ? 'clock held' : '';
    const spaces = document.getElementById('spaces');
    const sections = state.spaces.map(spaceSection);
    if (sections.length === 0) sections.push(el('p', '', 'No deployments yet.'));
    spaces.replaceChildren.apply(spaces, sections);
    document.getElementById('updated').textContent = 'last update ' + new Date().toISOString();
  }

  function refresh() {
    fetch('state.json', { cache: 'no-store' })
      .then(function (r) { if (!r.ok) throw new Error('status ' + r.status); return r.json(); })
      .then(draw)
      .catch(function (e) { document.getElementById('updated').textContent = 'cannot reach the service (' + e.message + ')'; })
      .finally(function () { setTimeout(refresh, 1000); });
  }
  refresh();
})();
)js";

// webFile picks entries by position, so the order here must match the indexes there. The views
// point at constants that live as long as the program, so a returned pointer stays valid.
const WebFile kFiles[] = {{"text/html; charset=utf-8", kHtml},
                          {"text/css; charset=utf-8", kCss},
                          {"text/javascript; charset=utf-8", kJs}};

}  // namespace

const WebFile* webFile(std::string_view name) {
  // The empty name is the bare directory address; index.html gives the same entry.
  if (name.empty() || name == "index.html") return &kFiles[0];
  if (name == "style.css") return &kFiles[1];
  if (name == "page.js") return &kFiles[2];
  // Names are compared exactly, including case, and callers must test for nullptr before using the
  // result.
  return nullptr;
}

}  // namespace korvane::sim
