'use strict';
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
