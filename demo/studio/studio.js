// A page that exercises every part of the bridge the studio uses.
const shell = window.__SHELL_INTERNALS__;
const $ = (id) => document.getElementById(id);
const show = (id, value) => { $(id).textContent = typeof value === 'string' ? value : JSON.stringify(value, null, 2); };
const lines = {};
function log(id, text) {
  (lines[id] = lines[id] || []).unshift(`${new Date().toLocaleTimeString()}  ${text}`);
  lines[id].length = Math.min(lines[id].length, 12);
  show(id, lines[id].join('\n'));
}
const call = (cmd, args) => shell.invoke(cmd, args);
const safe = (cmd, args) => call(cmd, args).then((v) => v, (e) => `error: ${e}`);

async function facts() {
  const names = ['name', 'version', 'identifier', 'shell_version', 'bundle_type', 'supports_multiple_windows'];
  const values = await Promise.all(names.map((n) => safe(`plugin:app|${n}`)));
  show('app', Object.fromEntries(names.map((n, i) => [n, values[i]])));
  show('transport', `window ${shell.metadata.currentWindow.label} · web view ${shell.metadata.currentWebview.label}`);
}

async function windowFacts() {
  const names = ['title', 'scale_factor', 'inner_size', 'outer_size', 'inner_position', 'outer_position',
                 'is_maximized', 'is_focused', 'is_resizable', 'theme', 'cursor_position'];
  const values = await Promise.all(names.map((n) => safe(`plugin:window|${n}`)));
  show('window', Object.fromEntries(names.map((n, i) => [n, values[i]])));
  show('monitors', { current: await safe('plugin:window|current_monitor'),
                     all: await safe('plugin:window|available_monitors') });
}

async function paths() {
  const dirs = { home: 21, config: 3, data: 4, cache: 2, appConfig: 13, temp: 12, resources: 11 };
  const out = {};
  for (const [name, code] of Object.entries(dirs)) out[name] = await safe('plugin:path|resolve_directory', { directory: code });
  out.join = await safe('plugin:path|join', { paths: ['studio', 'docs', '../notes.txt'] });
  out.normalize = await safe('plugin:path|normalize', { path: '/a/./b/../c/' });
  out.basename = await safe('plugin:path|basename', { path: '/tmp/report.pdf', ext: '.pdf' });
  show('paths', out);
}

async function listen(event, target, fn) {
  return call('plugin:event|listen', { event, target, handler: shell.transformCallback(fn) });
}

async function events() {
  const main = { kind: 'Window', label: 'main' };
  for (const name of ['shell://resize', 'shell://move', 'shell://focus', 'shell://blur', 'shell://theme-changed', 'shell://scale-change'])
    await listen(name, main, (e) => { log('events', `${e.event} ${JSON.stringify(e.payload)}`); if (name === 'shell://resize') windowFacts(); });
  await listen('demo:ping', { kind: 'Any' }, (e) => log('events', `demo:ping #${e.id} ${JSON.stringify(e.payload)}`));
  for (const name of ['shell://drag-enter', 'shell://drag-over', 'shell://drag-drop', 'shell://drag-leave'])
    await listen(name, { kind: 'AnyLabel', label: 'main' }, (e) => {
      if (name !== 'shell://drag-over') log('drag', `${e.event} ${JSON.stringify(e.payload)}`);
      $('drop').textContent = name === 'shell://drag-drop' ? (e.payload.paths || []).join('\n') : e.event;
    });
}

let closeListener = null;
$('keep-open').addEventListener('change', async (ev) => {
  if (ev.target.checked) {
    closeListener = await listen('shell://close-requested', { kind: 'Window', label: 'main' },
      () => log('events', 'close requested: the page keeps the window open'));
  } else if (closeListener !== null) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://close-requested', closeListener);
    await call('plugin:event|unlisten', { event: 'shell://close-requested', eventId: closeListener });
    closeListener = null;
  }
});
$('emit').addEventListener('click', () => call('plugin:event|emit', { event: 'demo:ping', payload: { at: Date.now() } }));
$('refresh').addEventListener('click', windowFacts);
$('maximize').addEventListener('click', async () => { await safe('plugin:window|internal_toggle_maximize'); windowFacts(); });
$('image').addEventListener('click', async () => {
  const rgba = [255, 201, 83, 255, 10, 13, 18, 255, 231, 179, 76, 255, 0, 0, 0, 255];
  const rid = await call('plugin:image|new', { rgba, width: 2, height: 2 });
  const size = await call('plugin:image|size', { rid });
  const back = await call('plugin:image|rgba', { rid });
  await call('plugin:resources|close', { rid });
  log('images', `rid ${rid} size ${JSON.stringify(size)} rgba ${JSON.stringify(back)}; closed again: ${await safe('plugin:resources|close', { rid })}`);
});
$('refused').addEventListener('click', async () => log('acl', `${await safe('plugin:window|close')}`));
$('print').addEventListener('click', () => window.print().then(() => log('acl', 'printed'), (e) => log('acl', `print: ${e}`)));

// Menu clicks come back on a channel: the callback receives { message, index }.
const clicks = () => '__CHANNEL__:' + shell.transformCallback((m) => { if (m && 'message' in m) log('menus', `clicked ${m.message}`); });
let defaultMenu = null;
$('page-menu').addEventListener('click', async () => {
  const [rid] = await call('plugin:menu|new', { kind: 'Menu', handler: clicks(), options: { items: [
    { text: 'Studio', items: [
      { id: 'hello', text: 'Say &hello', accelerator: 'CmdOrCtrl+Shift+H', handler: clicks() },
      { id: 'wrap', text: 'Wrap lines', checked: true, handler: clicks() },
      { item: 'Separator' },
      { item: 'Quit' } ] },
    { text: 'Edit', items: [{ item: 'Copy' }, { item: 'Paste' }, { item: 'SelectAll' }] } ] } });
  const previous = await call('plugin:menu|set_as_app_menu', { rid });
  if (previous && defaultMenu === null) defaultMenu = previous[0];
  log('menus', `installed menu ${rid}; previous ${JSON.stringify(previous)}`);
});
$('default-menu').addEventListener('click', async () => {
  const [rid] = defaultMenu !== null ? [defaultMenu] : await call('plugin:menu|create_default');
  log('menus', `installed default again: ${JSON.stringify(await safe('plugin:menu|set_as_app_menu', { rid }))}`);
});

facts(); windowFacts(); paths(); events();
