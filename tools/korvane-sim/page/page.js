'use strict';
// Draws the service's deployments from state.json. The first answer holds every deployment, later
// ones only what changed since the revision the page has (usually nothing), so the page stays light
// however many deployments there are; between answers the running phases move on by the service's
// clock. Every service text goes in through textContent, never as markup.
(function () {
  const PHASES = ['Initial', 'Rampup', 'Test', 'Rampdown', 'Final'];
  // Statuses in the words of the plug-in (cf korvane-list, korvane-show).
  const WORDS = {
    IN_PROGRESS: 'in_progress', PAUSED: 'paused', COMPLETED: 'completed',
    FAILED: 'failed', ABORTING: 'rolling back', ABORTED: 'rolled back'
  };
  const RUNNING = new Set(['IN_PROGRESS', 'PAUSED', 'ABORTING']);
  // The statuses for which the plug-in shows no time remaining.
  const NO_TIME_LEFT = new Set(['COMPLETED', 'ABORTED', 'ABORTING', 'FAILED']);
  const POLL_SECONDS = 10;  // how often the plug-in's check commands look
  const PAGE = 100;         // deployments shown per space at first, and added by "show more"

  const deployments = new Map();  // id -> record, with asOf: the service time it was taken at
  const shown = new Map();        // space id -> how many deployments it shows
  let revision = 0;
  let clock = null;               // the last answer's clock, and when it came (performance.now())
  let receivedAt = 0;
  let controls = null;
  let stale = true;               // the list must be drawn anew

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = String(text);
    return node;
  }

  // Service time now, in seconds since the epoch: it runs at the service's speed unless held.
  function serviceNow() {
    if (!clock) return 0;
    return clock.service + (clock.held ? 0 : clock.speed * (performance.now() - receivedAt) / 1000);
  }

  function wallNow() {
    return clock.wall + (performance.now() - receivedAt) / 1000;
  }

  // Rounds half to even, as the plug-in's formatting does.
  function roundHalfEven(x, decimals) {
    const f = Math.pow(10, decimals), y = x * f;
    const r = Math.abs(y % 1) === 0.5 ? 2 * Math.round(y / 2) : Math.round(y);
    return r / f;
  }

  // A duration as the plug-in writes it: 45s, 15m, 1.5h, 36h.
  function compact(seconds) {
    const minutes = Math.abs(seconds) / 60;
    if (minutes >= 1440) return roundHalfEven(seconds / 3600, 0).toFixed(0) + 'h';
    if (minutes >= 60) return roundHalfEven(seconds / 3600, 1).toFixed(1) + 'h';
    if (minutes >= 1) return roundHalfEven(seconds / 60, 0).toFixed(0) + 'm';
    return roundHalfEven(seconds, 0).toFixed(0) + 's';
  }

  function clockText(seconds) {
    return new Date(seconds * 1000).toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
  }

  // The time phase i has run: what the service reported, and, for the running phase, the service
  // time since (never beyond its length: the service ends it there).
  function elapsed(d, i, now) {
    const p = d.phases[i];
    if (i !== d.phase || !d.running) return p.elapsed;
    const e = p.elapsed + Math.max(0, now - d.asOf);
    return p.desired > 0 ? Math.min(e, p.desired) : e;
  }

  // The time remaining of the current phase, as cf korvane-list shows it.
  function remaining(d, now) {
    if (d.phase === 0 || NO_TIME_LEFT.has(d.status)) return '';
    const p = d.phases[d.phase];
    if (!p) return 'error';
    if (p.state === 'done') return 'complete';
    const left = p.desired - elapsed(d, d.phase, now);
    if (left < -3600) return 'long past';
    if (left < -60) return 'overdue';
    if (left < 0) return 'finishing';
    return compact(left);
  }

  // A phase's figure, in the words of cf korvane-show.
  function phaseText(d, i, kind, now) {
    const p = d.phases[i], e = elapsed(d, i, now);
    if (kind === 'failed') return 'failed after ' + compact(e);
    if (kind === 'rolled-back') return 'rolled back after ' + compact(e);
    if (p.state === 'done') return 'completed in ' + compact(e);
    if (p.state === 'pending') return compact(p.desired);
    if (e <= 0) return 'starting';
    if (p.desired <= 0) return 'unknown';
    return Math.min(99, Math.floor(Math.floor(e * 100) / p.desired)) + '% of ' + compact(p.desired);
  }

  function phaseKind(d, i) {
    if (d.failed_in === i) return 'failed';
    if ((d.status === 'ABORTING' || d.status === 'ABORTED') && i === d.phase) return 'rolled-back';
    return d.phases[i].state;
  }

  function card(d, now) {
    const node = el('article', 'deployment status-' + d.status);
    node.dataset.id = d.id;
    node.dataset.status = d.status;
    const head = el('div', 'head');
    const status = el('span', 'status', WORDS[d.status] || d.status.toLowerCase());
    status.append(' ', el('code', '', d.status));
    head.append(el('span', 'label', d.label || '(no label)'), status, el('span', 'remaining', remaining(d, now)));
    node.append(head);
    node.append(el('p', 'groups', d.a.label + ' (' + d.a.size + ') → ' + d.b.label + ' (' + d.b.size + ')' +
                   ' · ' + d.algorithm + ', ' + (d.auto ? 'automatic' : 'manual')));
    const phases = el('ol', 'phases');
    d.phases.forEach(function (p, i) {
      const kind = phaseKind(d, i);
      const item = el('li', 'phase ' + kind);
      item.dataset.phase = PHASES[i];
      const wall = clock.speed > 0 ? p.desired / clock.speed : p.desired;
      if (i > 0 && i < 4 && p.desired > 0 && wall < 2 * POLL_SECONDS) {
        item.classList.add('short');
        item.title = PHASES[i] + ' passes in ' + compact(wall) + ' of wall clock at this speed: less than two polls of ' +
                     'cf korvane-check-phase, which can miss it';
      }
      const bar = el('span', 'bar');
      const fill = el('span', 'fill');
      const e = elapsed(d, i, now);
      let fraction = 0;
      if (kind === 'done') fraction = 1;
      else if (p.state !== 'pending') fraction = p.desired > 0 ? e / p.desired : 1;
      fill.style.width = Math.round(Math.min(1, Math.max(0, fraction)) * 100) + '%';
      bar.append(fill);
      item.append(el('span', 'phase-name', PHASES[i]), bar, el('span', 'phase-time', phaseText(d, i, kind, now)));
      phases.append(item);
    });
    node.append(phases);
    if (d.failed_in !== null) {
      node.append(el('p', 'failure', 'Failed in ' + PHASES[d.failed_in] + (d.reason ? ': ' + d.reason : '')));
    }
    if (d.message) node.append(el('p', 'message', d.message));
    const meta = el('p', 'meta');
    meta.append(el('span', 'id', d.id));
    if (d.description) meta.append(' · ' + d.description);
    node.append(meta);
    return node;
  }

  function filterName() {
    const name = location.hash.slice(1);
    return name === 'running' || name === 'finished' ? name : 'all';
  }

  function wanted(d, filter) {
    if (filter === 'running') return RUNNING.has(d.status);
    if (filter === 'finished') return !RUNNING.has(d.status);
    return true;
  }

  function drawList() {
    const now = serviceNow(), filter = filterName();
    const spaces = new Map();  // space id -> its deployments, newest first
    const counts = { running: 0, finished: 0, all: 0 };
    Array.from(deployments.values()).sort(function (x, y) { return y.seq - x.seq; }).forEach(function (d) {
      counts.all++;
      counts[RUNNING.has(d.status) ? 'running' : 'finished']++;
      if (!spaces.has(d.space_id)) spaces.set(d.space_id, { info: d, list: [] });
      if (wanted(d, filter)) spaces.get(d.space_id).list.push(d);
    });
    document.querySelectorAll('#filter a').forEach(function (a) {
      a.classList.toggle('chosen', a.dataset.filter === filter);
      a.textContent = a.dataset.filter + ' (' + counts[a.dataset.filter] + ')';
    });
    const sections = [];
    spaces.forEach(function (space, id) {
      const section = el('section', 'space');
      section.dataset.space = id;
      const title = el('h2');
      title.append(el('span', '', 'Space ' + space.info.space + ' of ' + space.info.org + ' '), el('span', 'guid', id));
      const limit = shown.get(id) || PAGE;
      section.append(title, el('p', 'count', space.list.length > limit
        ? 'showing the newest ' + limit + ' of ' + space.list.length
        : space.list.length + (space.list.length === 1 ? ' deployment' : ' deployments')));
      space.list.slice(0, limit).forEach(function (d) { section.append(card(d, now)); });
      if (space.list.length > limit) {
        const more = el('button', 'more', 'Show ' + Math.min(PAGE, space.list.length - limit) + ' more');
        more.type = 'button';
        more.addEventListener('click', function () { shown.set(id, limit + PAGE); stale = true; draw(); });
        section.append(more);
      }
      sections.push(section);
    });
    if (sections.length === 0) sections.push(el('p', '', 'No deployments yet.'));
    const main = document.getElementById('spaces');
    main.replaceChildren.apply(main, sections);
    stale = false;
  }

  // Between answers only the running deployments' figures change: their cards are drawn again.
  function tick() {
    const now = serviceNow();
    document.querySelectorAll('article.deployment').forEach(function (node) {
      const d = deployments.get(node.dataset.id);
      if (d && d.running) node.replaceWith(card(d, now));
    });
  }

  function drawClock() {
    const service = serviceNow(), wall = wallNow();
    document.getElementById('service-time').textContent = 'Service time ' + clockText(service);
    const note = document.getElementById('clock-note');
    let text = '';
    if (clock.held) {
      text = 'held: phases stand still until the clock is released (wall clock ' + clockText(wall) + ')';
    } else if (clock.speed !== 1) {
      text = 'runs ' + clock.speed + ' times as fast as the wall clock (' + clockText(wall) + '): a phase of ' +
             compact(60 * clock.speed) + ' passes in a minute';
    } else if (Math.abs(service - wall) >= 1) {
      text = (service > wall ? 'stepped ahead of' : 'behind') + ' the wall clock (' + clockText(wall) + ') by ' +
             compact(Math.abs(service - wall));
    }
    note.textContent = text;
    note.classList.toggle('held', clock.held);
  }

  function drawControls(note) {
    const warning = document.getElementById('note');
    warning.hidden = !note;
    warning.textContent = note ? 'Note: ' + note + '.' : '';
    const faults = controls.faults, armed = controls.armed;
    document.getElementById('controls-summary').textContent =
      (faults.length ? faults.length + (faults.length === 1 ? ' fault' : ' faults') : 'no faults') + ', ' +
      (armed.length ? armed.length + (armed.length === 1 ? ' failure armed' : ' failures armed') : 'no failures armed');
    const body = el('div');
    const faultList = el('ul', 'faults');
    faults.forEach(function (f) {
      const item = el('li');
      item.dataset.fault = f.id;
      item.append(el('code', '', '#' + f.id + ' ' + f.fault),
                  ' on ' + (f.path ? 'requests matching ' + f.path : 'every request to /v1/') +
                  (f.skip ? ', after ' + f.skip : '') + (f.count >= 0 ? ', ' + f.count + ' at most' : '') +
                  (f.count >= 0 ? '' : ', all of them') +
                  (f.matched ? ': taken ' + f.injected + ' of ' + f.matched : ': none has come yet') +
                  (f.message ? ' (' + f.message + ')' : ''));
      faultList.append(item);
    });
    const armedList = el('ul', 'armed');
    armed.forEach(function (a) {
      armedList.append(el('li', '', (a.label || a.deployment) + ' fails in ' + a.phase +
                             (a.deployment ? '' : ' (once created)') + (a.message ? ': ' + a.message : '')));
    });
    body.append(el('p', '', 'Faults on /v1/' + (faults.length ? ':' : ': none')));
    if (faults.length) body.append(faultList);
    body.append(el('p', '', 'Failures armed' + (armed.length ? ':' : ': none')));
    if (armed.length) body.append(armedList);
    const holder = document.getElementById('controls-body');
    holder.replaceChildren(body);
    if (faults.length || armed.length) document.getElementById('controls').open = true;
  }

  function draw() {
    if (!clock) return;
    drawClock();
    if (stale) drawList(); else tick();
  }

  function take(state) {
    if (state.full) deployments.clear();
    const asOf = state.clock.service;
    state.deployments.forEach(function (d) { d.asOf = asOf; deployments.set(d.id, d); });
    state.removed.forEach(function (id) { deployments.delete(id); });
    if (state.full || state.deployments.length || state.removed.length) stale = true;
    revision = state.revision;
    clock = state.clock;
    receivedAt = performance.now();
    controls = state.controls;
    drawControls(state.note);
    draw();
    document.getElementById('updated').textContent = 'last update ' + clockText(wallNow());
  }

  function refresh() {
    fetch('state.json?since=' + revision, { cache: 'no-store' })
      .then(function (r) { if (!r.ok) throw new Error('status ' + r.status); return r.json(); })
      .then(take)
      .catch(function (e) {
        document.getElementById('updated').textContent = 'cannot reach the service (' + e.message + ')';
      })
      .finally(function () { setTimeout(refresh, 1000); });
  }

  window.addEventListener('hashchange', function () { stale = true; draw(); });
  refresh();
})();
