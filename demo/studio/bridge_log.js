// The page's side of the bridge as the panels use it: every invocation goes
// through track(), which logs its time, duration and answer (refusals too);
// panels report whether they loaded, and the page tells its server once all
// have, so a test can wait for it.
const shell = window.__SHELL_INTERNALS__;
const $ = (id) => document.getElementById(id);

const kLogLines = 150;  // older lines are dropped, so a long session stays small

function clock() {
  return new Date().toLocaleTimeString('en-GB', { hour12: false }) + '.' +
    String(Date.now() % 1000).padStart(3, '0');
}

function addLine(listId, text, kind) {
  const list = $(listId);
  const li = document.createElement('li');
  const time = document.createElement('time');
  time.textContent = clock();
  li.append(time, text);
  if (kind) li.className = kind;
  li.title = text;
  list.prepend(li);
  while (list.children.length > kLogLines) list.lastChild.remove();
}

const brief = (value) => {
  const text = value instanceof ArrayBuffer ? `${value.byteLength} bytes` : JSON.stringify(value);
  return text === undefined ? 'undefined' : text.length > 160 ? text.slice(0, 157) + '…' : text;
};

// Logs one invocation when it settles; the promise is passed on unchanged.
function track(label, promise) {
  const started = performance.now();
  const ms = () => `${(performance.now() - started).toFixed(1)} ms`;
  promise.then((value) => addLine('calls', `${label} → ${brief(value)}  (${ms()})`, 'ok'),
               (error) => addLine('calls', `${label} ✗ ${brief(error)}  (${ms()})`, 'err'));
  return promise;
}

const call = (cmd, args) => track(cmd, shell.invoke(cmd, args));

// A native event listener; `fn` gets { event, id, payload }.
const listen = (event, target, fn) =>
  call('plugin:event|listen', { event, target, handler: shell.transformCallback(fn) });

// A page channel id for commands that send messages back.
const channel = (fn) => '__CHANNEL__:' + shell.transformCallback(fn);

const panels = new Map();  // name -> null while loading, else '' (loaded) or the error

function errorText(error) {
  return typeof error === 'string' ? error : error && error.message ? error.message : JSON.stringify(error);
}

// Runs a panel's loader and marks the panel; once every panel has answered,
// the page posts one line to its server.
function panel(name, load) {
  panels.set(name, null);
  Promise.resolve().then(load).then(
    () => panels.set(name, ''),
    (error) => panels.set(name, errorText(error))
  ).then(() => {
    $(`panel-${name}`).className += panels.get(name) === '' ? ' ok' : ' failed';
    if ([...panels.values()].includes(null)) return;
    const failed = [...panels].filter(([, error]) => error !== '');
    const report = failed.length === 0 ? `every panel loaded (${panels.size} panels)`
      : failed.map(([n, error]) => `panel ${n} failed: ${error}`).join('; ');
    $('status').textContent = failed.length === 0 ? `all ${panels.size} panels live` : report;
    $('status').className = failed.length === 0 ? 'ok' : 'err';
    fetch('report', { method: 'POST', body: report }).catch(() => {});
  });
}

// Fills a <dl> (an element or its id) from an object.
function fill(target, facts) {
  const list = typeof target === 'string' ? $(target) : target;
  list.replaceChildren(...Object.entries(facts).flatMap(([key, value]) => {
    const dt = document.createElement('dt');
    const dd = document.createElement('dd');
    dt.textContent = key;
    dd.textContent = typeof value === 'string' ? value : JSON.stringify(value);
    return [dt, dd];
  }));
}
