// The stand-in studio: one panel for each part of the bridge the studio uses.
const mainWindow = { kind: 'Window', label: 'main' };
const mib = (bytes) => (bytes / 1048576).toFixed(1);
const xy = (p) => `${p.x}, ${p.y}`;
const wh = (s) => `${s.width} × ${s.height}`;

// ---- Application ----------------------------------------------------------
const facts = (async () => {
  const names = ['name', 'version', 'identifier', 'shell_version', 'bundle_type'];
  const values = await Promise.all(names.map((n) => call(`plugin:app|${n}`)));
  return Object.fromEntries(names.map((n, i) => [n, values[i]]));
})();

panel('app', async () => {
  const app = await facts;
  fill('app', app);
  $('product').textContent = `${app.name} · stand-in studio`;
  const meta = shell.metadata;
  $('where').textContent = `window ${meta.currentWindow.label} · web view ${meta.currentWebview.label} · ${location.origin}`;
});

// ---- Window and monitors ------------------------------------------------------
const win = { lastEvent: '—' };

function showWindow() {
  fill('window', {
    'inner size': `${wh(win.inner_size)} px`,
    'inner position': xy(win.inner_position),
    'outer position': xy(win.outer_position),
    'scale factor': win.scale_factor,
    theme: win.theme,
    focused: win.is_focused ? 'yes' : 'no',
    maximised: win.is_maximized ? 'yes' : 'no',
    'last event': win.lastEvent,
  });
}

async function readWindow() {
  const names = ['inner_size', 'inner_position', 'outer_position', 'scale_factor', 'theme', 'is_focused', 'is_maximized'];
  const values = await Promise.all(names.map((n) => call(`plugin:window|${n}`)));
  names.forEach((n, i) => { win[n] = values[i]; });
  showWindow();
}

async function readMonitors() {
  const [all, current] = await Promise.all([call('plugin:window|available_monitors'),
                                            call('plugin:window|current_monitor')]);
  $('monitors').replaceChildren(...all.map((m) => {
    const list = document.createElement('dl');
    const here = current && current.name === m.name ? ' (this window)' : '';
    fill(list, { name: `${m.name}${here}`, size: `${wh(m.size)} at ${xy(m.position)}`,
                    'work area': `${wh(m.workArea.size)} at ${xy(m.workArea.position)}`,
                    'scale factor': m.scaleFactor });
    return list;
  }));
}

// Moves and resizes come in bursts: the positions are read again once they settle.
let settleTimer = 0;
function readAgainSoon() {
  clearTimeout(settleTimer);
  settleTimer = setTimeout(() => { readWindow(); readMonitors(); }, 250);
}

const windowEvents = {
  'shell://resize': (p) => { win.inner_size = p; },
  'shell://move': () => readAgainSoon(),
  'shell://focus': () => { win.is_focused = true; },
  'shell://blur': () => { win.is_focused = false; },
  'shell://theme-changed': (p) => { win.theme = p; },
  'shell://scale-change': (p) => { win.scale_factor = p.scaleFactor; win.inner_size = p.size; },
};

panel('window', async () => {
  await readWindow();
  await Promise.all(Object.entries(windowEvents).map(([name, update]) => listen(name, mainWindow, (e) => {
    win.lastEvent = `${e.event} ${JSON.stringify(e.payload)}`;
    addLine('events', win.lastEvent);
    update(e.payload);
    showWindow();
    if (name === 'shell://resize') readAgainSoon();
  })));
});
panel('monitors', readMonitors);

$('maximize').addEventListener('click', () => call('plugin:window|internal_toggle_maximize').then(readAgainSoon));

// ---- Standard folders ---------------------------------------------------------
const folders = {
  home: 21, desktop: 18, documents: 6, downloads: 7, pictures: 8, config: 3, data: 4, cache: 2,
  temp: 12, appConfig: 13, appData: 14, appCache: 16, appLog: 17, resources: 11,
};

panel('paths', async () => {
  const entries = Object.entries(folders);
  const values = await Promise.all(entries.map(([, directory]) => call('plugin:path|resolve_directory', { directory })));
  fill('paths', Object.fromEntries(entries.map(([name], i) => [name, values[i]])));
});

// ---- Dropped files ------------------------------------------------------------
const kDroppedShown = 50;
const dropHandlers = {
  'shell://drag-enter': (p) => { $('drop').className = 'over'; $('drop').textContent = `${p.paths.length} file(s) over the window`; },
  'shell://drag-over': () => {},
  'shell://drag-leave': () => { $('drop').className = ''; $('drop').textContent = 'Drag files onto the window'; },
  'shell://drag-drop': (p) => {
    $('drop').className = '';
    $('drop').textContent = `${p.paths.length} file(s) dropped at ${xy(p.position)}`;
    for (const path of p.paths) {
      const li = document.createElement('li');
      li.textContent = path;
      $('dropped').prepend(li);
    }
    while ($('dropped').children.length > kDroppedShown) $('dropped').lastChild.remove();
  },
};

panel('drop', () => Promise.all(Object.entries(dropHandlers).map(([name, handle]) =>
  listen(name, { kind: 'AnyLabel', label: 'main' }, (e) => {
    if (name !== 'shell://drag-over') addLine('events', `${e.event} ${JSON.stringify(e.payload)}`);
    handle(e.payload);
  }))));

// ---- Image from pixels (also the icon of two menu items) -------------------------
const kIconSize = 16;

// A gold ring with a dot on the near-black blue of the application icon.
function iconPixels() {
  const rgba = [];
  const c = (kIconSize - 1) / 2;
  for (let y = 0; y < kIconSize; y++) {
    for (let x = 0; x < kIconSize; x++) {
      const d = Math.hypot(x - c, y - c);
      const gold = (d > 4.6 && d < 6.8) || d < 2.2;
      rgba.push(...(gold ? [255, 201, 83, 255] : [10, 13, 18, 255]));
    }
  }
  return rgba;
}

const icon = (async () => {
  const rgba = iconPixels();
  const rid = await call('plugin:image|new', { rgba, width: kIconSize, height: kIconSize });
  const size = await call('plugin:image|size', { rid });
  if (size.width !== kIconSize || size.height !== kIconSize) throw new Error(`image size ${wh(size)}`);
  const canvas = $('pixels').getContext('2d');
  canvas.putImageData(new ImageData(new Uint8ClampedArray(rgba), kIconSize, kIconSize), 0, 0);
  $('image').textContent = `${wh(size)} RGBA pixels made by the page, held by the shell as resource ${rid}; ` +
    'used as the icon of “Open the studio” in the application menu and of an item of the context menu.';
  return rid;
})();

panel('image', () => icon);

// ---- Menus --------------------------------------------------------------------
// Each item's clicks arrive on its own channel; one that ends unregisters itself.
function clicks() {
  const id = shell.transformCallback((m) => {
    if (m && m.end) shell.unregisterCallback(id);
    else if (m) addLine('events', `menu click: ${m.message}`);
  });
  return '__CHANNEL__:' + id;
}

const menus = { page: null, context: null, previous: null };

async function buildMenus() {
  const [app, iconRid] = await Promise.all([facts, icon]);
  [menus.page] = await call('plugin:menu|new', { kind: 'Menu', handler: clicks(), options: { items: [
    { text: app.name, items: [
      { item: { About: null } },
      { item: 'Separator' },
      { item: 'Quit' } ] },
    { text: 'Studio', items: [
      { id: 'open-studio', text: 'Open the studio', icon: iconRid, accelerator: 'CmdOrCtrl+Shift+O', handler: clicks() },
      { id: 'wrap-lines', text: 'Wrap lines', checked: true, handler: clicks() },
      { item: 'Separator' },
      { id: 'say-hello', text: 'Say &hello', accelerator: 'CmdOrCtrl+Shift+H', handler: clicks() } ] },
    { text: 'Edit', items: [
      { item: 'Undo' }, { item: 'Redo' }, { item: 'Separator' },
      { item: 'Cut' }, { item: 'Copy' }, { item: 'Paste' }, { item: 'SelectAll' } ] } ] } });
  [menus.context] = await call('plugin:menu|new', { kind: 'Menu', handler: clicks(), options: { items: [
    { id: 'ctx-copy-link', text: 'Copy link', handler: clicks() },
    { id: 'ctx-grid', text: 'Show grid', checked: false, handler: clicks() },
    { id: 'ctx-icon', text: 'Page-made icon', icon: iconRid, handler: clicks() },
    { item: 'Separator' },
    { text: 'Arrange', items: [
      { id: 'ctx-by-name', text: 'By name', handler: clicks() },
      { id: 'ctx-by-date', text: 'By date', handler: clicks() } ] } ] } });
}

async function installPageMenu() {
  const previous = await call('plugin:menu|set_as_app_menu', { rid: menus.page });
  if (previous && menus.previous === null) [menus.previous] = previous;
  $('menus').textContent = `The application menu is the page's menu (resource ${menus.page}); ` +
    'right-click shows the context menu; clicks appear in the event log.';
}

panel('menus', async () => {
  await buildMenus();
  await installPageMenu();
});

$('page-menu').addEventListener('click', installPageMenu);
$('default-menu').addEventListener('click', async () => {
  const rid = menus.previous !== null ? menus.previous : (await call('plugin:menu|create_default'))[0];
  await call('plugin:menu|set_as_app_menu', { rid });
  $('menus').textContent = 'The application menu is the default menu again.';
});
document.addEventListener('contextmenu', (e) => {
  if (menus.context === null) return;
  e.preventDefault();
  call('plugin:menu|popup', { rid: menus.context, kind: 'Menu', at: { Logical: { x: e.clientX, y: e.clientY } } });
});

// ---- Channel stream -------------------------------------------------------------
const kStreamTimeoutMs = 120000;
let streaming = false;

// Byte n of a stream is n mod 251; a chunk must continue that sequence.
function consistent(bytes) {
  for (let i = 1; i < bytes.length; i++) if (bytes[i] !== (bytes[i - 1] + 1) % 251) return false;
  return true;
}

// Chunks may arrive in any order (large ones are fetched); the stream is
// complete once the end notice came and every chunk it counted arrived.
async function stream(total) {
  if (streaming) return;
  streaming = true;
  const started = performance.now();
  let received = 0, chunks = 0, broken = 0, endIndex = null, finish;
  const done = new Promise((resolve) => { finish = resolve; });
  const progress = () => {
    $('progress').value = received / total;
    $('stream').textContent = `${mib(received)} of ${mib(total)} MiB in ${chunks} chunks`;
    if (endIndex !== null && chunks === endIndex) finish();
  };
  const id = shell.transformCallback((m) => {
    if (m.end) endIndex = m.index;
    else {
      const bytes = new Uint8Array(m.message);
      if (!consistent(bytes)) broken++;
      received += bytes.length;
      chunks++;
    }
    progress();
  });
  try {
    const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error('stream timed out')), kStreamTimeoutMs));
    const answer = await call('plugin:demo|stream', { bytes: total, onChunk: '__CHANNEL__:' + id });
    await Promise.race([done, timeout]);
    const seconds = (performance.now() - started) / 1000;
    if (received !== total || broken > 0 || chunks !== answer.chunks)
      throw new Error(`received ${received} of ${total} bytes, ${broken} broken chunks`);
    $('stream').textContent = `${mib(total)} MiB in ${chunks} chunks, ${(total / 1048576 / seconds).toFixed(1)} MiB/s`;
  } finally {
    shell.unregisterCallback(id);
    streaming = false;
  }
}

panel('channel', () => stream(4 * 1048576));
$('stream-8').addEventListener('click', () => stream(8 * 1048576).catch((e) => addLine('events', `stream: ${errorText(e)}`)));
$('stream-32').addEventListener('click', () => stream(32 * 1048576).catch((e) => addLine('events', `stream: ${errorText(e)}`)));

// ---- Refused calls --------------------------------------------------------------
async function expectRefusal(label, promise) {
  try {
    await promise;
  } catch (error) {
    const text = errorText(error);
    if (!text.includes('not allowed by ACL')) throw new Error(`${label}: ${text}`);
    const li = document.createElement('li');
    li.textContent = `${label}: ${text}`;
    $('refusals').prepend(li);
    while ($('refusals').children.length > 6) $('refusals').lastChild.remove();
    return;
  }
  throw new Error(`${label} was not refused`);
}

panel('access', () => Promise.all([
  expectRefusal('window.print()', track('window.print()', window.print())),
  expectRefusal('window close', call('plugin:window|close')),
  expectRefusal('default window icon', call('plugin:app|default_window_icon')),
]));
$('print').addEventListener('click', () => expectRefusal('window.print()', track('window.print()', window.print())).catch(() => {}));
$('close').addEventListener('click', () => expectRefusal('window close', call('plugin:window|close')).catch(() => {}));

// ---- Events ---------------------------------------------------------------------
let pinged;
const pingSeen = new Promise((resolve) => { pinged = resolve; });

panel('events', async () => {
  await listen('demo:ping', { kind: 'Any' }, (e) => {
    addLine('events', `demo:ping #${e.id} ${JSON.stringify(e.payload)}`);
    pinged();
  });
  await call('plugin:event|emit', { event: 'demo:ping', payload: { at: clock() } });
  await pingSeen;
});

$('emit').addEventListener('click', () => call('plugin:event|emit', { event: 'demo:ping', payload: { at: clock() } }));

let closeListener = null;
$('keep-open').addEventListener('change', async (ev) => {
  if (ev.target.checked) {
    closeListener = await listen('shell://close-requested', mainWindow,
      () => addLine('events', 'close requested: the page keeps the window open (Ctrl+Q quits)'));
  } else if (closeListener !== null) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://close-requested', closeListener);
    await call('plugin:event|unlisten', { event: 'shell://close-requested', eventId: closeListener });
    closeListener = null;
  }
});

panel('calls', () => {});
