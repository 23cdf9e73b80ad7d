// Runs the rendered page scripts (argv[2]: a folder of NN.js files, in
// injection order) against a minimal fake page and checks what the page sees.
// Exit status 0 means every check passed; each failure is printed.
'use strict'
const assert = require('node:assert/strict')
const fs = require('node:fs')
const path = require('node:path')
const vm = require('node:vm')

const dir = process.argv[2]
const invokeKey = process.argv[3]

// ---- the fake page -------------------------------------------------------
class HTMLElement {
  constructor(tagName, attributes = {}, parent = null) {
    this.tagName = tagName
    this.attributes = attributes
    this.parent = parent
  }
  getAttribute(name) {
    return Object.hasOwn(this.attributes, name) ? this.attributes[name] : null
  }
}
const posted = []
const warnings = []
const documentListeners = {}
let fetchHandler = () => new Promise(() => {})
const fetchCalls = []

globalThis.window = globalThis
globalThis.HTMLElement = HTMLElement
// The web view picks messages up from this event on the page's window.
class CustomEvent {
  constructor (type, init) {
    this.type = type
    this.detail = init?.detail
  }
}
const relayTo = (list) => (event) => {
  if (event.type === 'lomir:ipc-message') list.push(event.detail)
  return true
}
globalThis.CustomEvent = CustomEvent
globalThis.dispatchEvent = relayTo(posted)
globalThis.document = {
  addEventListener: (type, fn) => (documentListeners[type] ??= []).push(fn)
}
globalThis.fetch = (url, init) => {
  fetchCalls.push({ url, init })
  if (fetchCalls.length > 1000) {
    console.error('FAIL runaway scheme requests (a re-send loop?)')
    process.exit(1)
  }
  return fetchHandler(url, init)
}
console.warn = (...args) => warnings.push(args.map(String).join(' '))

// The web view settles the document local before any of its scripts run.
Object.defineProperty(globalThis, '__SHELL_LOCAL_PAGE__', { value: true })

const scripts = fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort()
  .map((f) => [f, fs.readFileSync(path.join(dir, f), 'utf8')])
for (const [file, code] of scripts) vm.runInThisContext(code, { filename: file })

const internals = window.__SHELL_INTERNALS__
const failures = []
const checks = []
function check(name, fn) {
  checks.push([name, fn])
}
const tick = () => new Promise((resolve) => setImmediate(resolve))
function answer(body, headers) {
  return Promise.resolve(new Response(body, { headers }))
}
// The headers as fetch reads them, whichever form the transport passed.
function lastHeaders() {
  return new Headers(fetchCalls.at(-1).init.headers)
}

// ---- globals ---------------------------------------------------------------
check('globals are read-only, hidden and fixed', () => {
  for (const [object, name] of [
    [window, 'ipc'],
    [window, 'isShell'],
    [window, '__SHELL_INTERNALS__'],
    [window, '__internal_unstable_listeners_function_id__'],
    [window, '__SHELL_EVENT_PLUGIN_INTERNALS__'],
    [internals, 'postMessage'],
    [internals, 'metadata'],
    [internals, '__SHELL_PATTERN__'],
    [internals, 'ipc'],
    [internals, 'convertFileSrc'],
    [internals, 'transformCallback'],
    [internals, 'unregisterCallback'],
    [internals, 'runCallback'],
    [internals, 'callbacks'],
    [internals, 'invoke'],
    [internals.plugins, 'path']
  ]) {
    const d = Object.getOwnPropertyDescriptor(object, name)
    assert.ok(d, name)
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name)
  }
  assert.equal(window.isShell, true)
  assert.ok(Object.isFrozen(window.ipc))
  assert.ok(Object.isFrozen(internals.ipc))
  assert.deepEqual(Object.getOwnPropertyDescriptor(internals, 'plugins').writable, true)
  assert.deepEqual(internals.plugins.path, { sep: '/', delimiter: ':' })
  assert.deepEqual(internals.metadata, {
    currentWindow: { label: 'main' },
    currentWebview: { label: 'main' }
  })
  assert.deepEqual(internals.__SHELL_PATTERN__, { pattern: 'brownfield' })
  assert.ok(Object.isFrozen(internals.__SHELL_PATTERN__))
  assert.ok(internals.callbacks instanceof Map)
  assert.equal(internals.convertFileSrc('a b/c'), 'asset://localhost/a%20b%2Fc')
  assert.equal(Object.getOwnPropertyDescriptor(window, 'print').writable, true)
  assert.ok(!Object.isFrozen(Object.prototype))
})

check('window.ipc hands the message to the web view', () => {
  window.ipc.postMessage('x')
  assert.deepEqual(posted.splice(0), ['x'])
})

// ---- scheme transport ------------------------------------------------------
check('invoke posts JSON on the scheme and resolves on ok', async () => {
  fetchHandler = () => answer('"main"', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
  const value = await internals.invoke('plugin:window|title')
  assert.equal(value, 'main')
  const { url, init } = fetchCalls.at(-1)
  assert.equal(url, 'ipc://localhost/plugin%3Awindow%7Ctitle')
  assert.equal(init.method, 'POST')
  assert.equal(init.body, '{}')
  const headers = lastHeaders()
  assert.equal(headers.get('Content-Type'), 'application/json')
  assert.match(headers.get('Shell-Callback'), /^\d+$/)
  assert.match(headers.get('Shell-Error'), /^\d+$/)
  assert.equal(headers.get('Shell-Invoke-Key'), invokeKey)
  assert.equal(internals.callbacks.size, 0)
})

check('answers pick the callback by Shell-Response and the reader by Content-Type', async () => {
  fetchHandler = () => answer('"Command x not allowed by ACL"', {
    'Shell-Response': 'error', 'Content-Type': 'application/json'
  })
  await assert.rejects(internals.invoke('x'), (e) => e === 'Command x not allowed by ACL')
  fetchHandler = () => Promise.resolve(new Response('missing Shell-Error header', {
    status: 500, headers: { 'Content-Type': 'text/plain' }
  }))
  await assert.rejects(internals.invoke('x'), (e) => e === 'missing Shell-Error header')
  fetchHandler = () => answer(new Uint8Array([1, 2, 3]), {
    'Shell-Response': 'ok', 'Content-Type': 'application/octet-stream'
  })
  const bytes = await internals.invoke('x')
  assert.ok(bytes instanceof ArrayBuffer)
  assert.deepEqual([...new Uint8Array(bytes)], [1, 2, 3])
  assert.equal(internals.callbacks.size, 0)
})

check('payload encoding', async () => {
  fetchHandler = () => answer('null', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
  await internals.invoke('x', new Uint8Array([7, 8]))
  assert.equal(lastHeaders().get('Content-Type'), 'application/octet-stream')
  assert.deepEqual([...fetchCalls.at(-1).init.body], [7, 8])
  await internals.invoke('x', [1, 2])
  assert.equal(lastHeaders().get('Content-Type'), 'application/octet-stream')
  assert.deepEqual([...fetchCalls.at(-1).init.body], [1, 2])
  for (const notBytes of [[256], [-1], [1.5], ['1'], [1, null]]) {
    await internals.invoke('x', notBytes)
    assert.equal(lastHeaders().get('Content-Type'), 'application/json')
    assert.equal(fetchCalls.at(-1).init.body, JSON.stringify(notBytes))
  }
  const custom = { __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:5' }
  await internals.invoke('x', {
    m: new Map([['a', 1]]), u: new Uint8Array([3]), b: new Uint8Array([4]).buffer, c: custom
  })
  assert.equal(fetchCalls.at(-1).init.body, '{"m":{"a":1},"u":[3],"b":[4],"c":"__CHANNEL__:5"}')
  await internals.invoke('x', null, { headers: { 'Shell-Channel-Id': '9', 'Shell-Invoke-Key': 'z' } })
  assert.equal(lastHeaders().get('Shell-Channel-Id'), '9')
  assert.equal(lastHeaders().get('Shell-Invoke-Key'), invokeKey)
  assert.equal(fetchCalls.at(-1).init.body, 'null')
  await internals.invoke('x', null, { headers: { 'content-type': 'text/plain' } })
  assert.equal(lastHeaders().get('Content-Type'), 'application/json')
})

// The encoding rule written out: every payload must come out as this gives it.
function referenceJson(payload) {
  return JSON.stringify(payload, (_key, value) => {
    if (value instanceof Map) return Object.fromEntries(value.entries())
    if (value instanceof Uint8Array) return Array.from(value)
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value))
    if (value !== null && typeof value === 'object' &&
        typeof value.__SHELL_TO_IPC_KEY__ === 'function') {
      return value.__SHELL_TO_IPC_KEY__()
    }
    return value
  })
}

check('JSON payloads come out as the encoding rule gives them', async () => {
  fetchHandler = () => answer('null', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
  class Channel {
    __SHELL_TO_IPC_KEY__() { return '__CHANNEL__:7' }
  }
  let deep = { leaf: new Map([['k', new Uint8Array([1])]]) }
  for (let i = 0; i < 100; i++) deep = { next: deep }
  const bare = Object.create(null)
  bare.m = new Map([['a', [1, 2]]])
  const cases = [
    ['plain data', { a: 1, b: 'two', c: [true, null, 3.5], d: { e: [] }, f: undefined, g: () => 1 }],
    ['a Map deep in an array', { list: [1, [2, { m: new Map([['x', 1]]) }]] }],
    ['a typed array other than bytes', { f: new Float32Array([1.5]) }],
    ['a DataView', { v: new DataView(new ArrayBuffer(2)) }],
    ['a Date', { when: new Date(0) }],
    ['toJSON giving a Map', { t: { toJSON: () => new Map([['y', 2]]) } }],
    ['a class instance with the key method', { c: new Channel() }],
    ['the key method as an own member', { c: { __SHELL_TO_IPC_KEY__: () => 'own' } }],
    ['an object without a prototype', bare],
    ['a sparse array', { s: [1, , 3] }],
    ['an array subclass', { s: new (class extends Array {})() }],
    ['nesting past the scan depth', deep],
    ['a string at the top', 'text'],
    ['null at the top', null]
  ]
  for (const [name, payload] of cases) {
    await internals.invoke('x', payload)
    assert.equal(fetchCalls.at(-1).init.body, referenceJson(payload), name)
  }
  const cyclic = { m: new Map() }
  cyclic.self = cyclic
  await assert.rejects(internals.invoke('x', cyclic), TypeError)
  await assert.rejects(internals.invoke('x', { n: 1n }), TypeError)
  BigInt.prototype.toJSON = function () { return new Map([['n', String(this)]]) }
  try {
    await internals.invoke('x', { n: 1n })
    assert.equal(fetchCalls.at(-1).init.body, '{"n":{"n":"1"}}')
  } finally {
    delete BigInt.prototype.toJSON
  }
})

check('callback ids are distinct across many invocations', async () => {
  fetchHandler = () => answer('null', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
  const ids = new Set()
  for (let i = 0; i < 300; i++) {
    await internals.invoke('x')
    const headers = lastHeaders()
    ids.add(headers.get('Shell-Callback')).add(headers.get('Shell-Error'))
  }
  assert.ok(ids.size >= 595, `only ${ids.size} distinct ids of 600`)
})

check('an exception in a page callback does not switch transports', async () => {
  fetchHandler = () => answer('1', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
  const id = internals.transformCallback(() => {
    throw new Error('page bug')
  })
  const rejections = []
  const onRejection = (e) => rejections.push(e)
  process.on('unhandledRejection', onRejection)
  internals.postMessage({ cmd: 'x', callback: id, error: id, payload: {}, options: undefined })
  await tick()
  await tick()
  process.off('unhandledRejection', onRejection)
  assert.equal(posted.length, 0)
  internals.unregisterCallback(id)
})

check('an id still waiting for its answer is not handed out again', async () => {
  const draw = crypto.getRandomValues
  // A source that gives every number twice in a row.
  crypto.getRandomValues = (array) => {
    for (let i = 0; i < array.length; i++) array[i] = 1000 + (i >> 1)
    return array
  }
  const spendPool = () => {
    for (let i = 0; i < 256; i++) internals.unregisterCallback(internals.transformCallback(() => {}))
  }
  try {
    spendPool()
    fetchHandler = () => new Promise(() => {})
    const calls = []
    for (let i = 0; i < 4; i++) {
      const answered = internals.invoke('x', { i })
      const headers = lastHeaders()
      calls.push({ answered, callback: Number(headers.get('Shell-Callback')), error: Number(headers.get('Shell-Error')) })
    }
    const ids = calls.flatMap((c) => [c.callback, c.error])
    assert.equal(new Set(ids).size, ids.length, `ids repeat: ${ids}`)
    calls.forEach((c, i) => internals.runCallback(c.callback, i))
    assert.deepEqual(await Promise.all(calls.map((c) => c.answered)), [0, 1, 2, 3])
  } finally {
    crypto.getRandomValues = draw
    spendPool()
  }
})

// ---- callbacks and events --------------------------------------------------
check('callback registry', () => {
  const seen = []
  const once = internals.transformCallback((d) => seen.push(d), true)
  const many = internals.transformCallback((d) => seen.push(d))
  internals.runCallback(once, 1)
  internals.runCallback(once, 2)
  internals.runCallback(many, 3)
  internals.runCallback(many, 4)
  internals.unregisterCallback(many)
  internals.unregisterCallback(12345)
  assert.deepEqual(seen, [1, 3, 4])
  assert.equal(warnings.length, 1)
  assert.match(warnings.splice(0)[0], new RegExp(String(once)))
})

// listeners/*.js: one listener of 'doc:saved' (id 4, handler 4242, any
// target) and a delivery of payload 7 to ids 3 and 4, as the shell renders them.
function runListenerScript(name) {
  vm.runInThisContext(fs.readFileSync(path.join(dir, 'listeners', name), 'utf8'), { filename: name })
}

check('event delivery and unregisterListener', () => {
  const seen = []
  const handlerId = 4242
  internals.callbacks.set(handlerId, (e) => seen.push({ ...e }))
  runListenerScript('delivery.js')
  assert.deepEqual(seen, [])
  runListenerScript('registration.js')
  const table = window.__internal_unstable_listeners_object_id__
  assert.deepEqual(Object.getOwnPropertyDescriptor(window, '__internal_unstable_listeners_object_id__'),
    { value: table, writable: false, enumerable: false, configurable: false })
  assert.deepEqual(Object.getOwnPropertyDescriptor(table['doc:saved'], '4'),
    { value: { target: { kind: 'Any' }, handlerId }, writable: false, enumerable: false, configurable: true })
  runListenerScript('delivery.js')
  assert.deepEqual(seen, [{ event: 'doc:saved', payload: 7, id: 4 }])
  window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('nope', 4)
  window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('doc:saved', 5)
  assert.ok(internals.callbacks.has(handlerId))
  window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('doc:saved', 4)
  assert.ok(!internals.callbacks.has(handlerId))
})

// ---- drag regions ----------------------------------------------------------
function mouse(type, target, { detail = 1, button = 0, x = 5, y = 5 } = {}) {
  const pathTo = []
  for (let e = target; e; e = e.parent) pathTo.push(e)
  pathTo.push(document, window)
  const event = {
    type, target, detail, button, clientX: x, clientY: y, prevented: false,
    composedPath: () => pathTo,
    preventDefault() { this.prevented = true },
    stopImmediatePropagation() {}
  }
  const before = fetchCalls.length
  for (const fn of documentListeners[type] ?? []) fn(event)
  const sent = fetchCalls.slice(before).map((c) => decodeURIComponent(c.url.slice(16)))
  return { prevented: event.prevented, sent }
}

check('drag regions', () => {
  fetchHandler = () => new Promise(() => {})
  const body = new HTMLElement('BODY')
  const bar = new HTMLElement('DIV', { 'data-shell-drag-region': '' }, body)
  const label = new HTMLElement('SPAN', {}, bar)
  const deep = new HTMLElement('DIV', { 'data-shell-drag-region': 'deep' }, body)
  const button = new HTMLElement('BUTTON', {}, deep)
  const markedButton = new HTMLElement('BUTTON', { 'data-shell-drag-region': 'true' }, deep)
  const inDeep = new HTMLElement('SPAN', { role: 'note' }, deep)
  const blocked = new HTMLElement('DIV', { 'data-shell-drag-region': 'false' }, deep)
  const blockedChild = new HTMLElement('SPAN', { 'data-shell-drag-region': 'other' }, blocked)
  const tab = new HTMLElement('DIV', { tabindex: '0' }, deep)
  const untabbable = new HTMLElement('DIV', { tabindex: '-1' }, deep)
  const drag = ['plugin:window|start_dragging']
  assert.deepEqual(mouse('mousedown', bar), { prevented: true, sent: drag })
  assert.deepEqual(mouse('mousedown', label), { prevented: false, sent: [] })
  assert.deepEqual(mouse('mousedown', inDeep), { prevented: true, sent: drag })
  assert.deepEqual(mouse('mousedown', button), { prevented: false, sent: [] })
  assert.deepEqual(mouse('mousedown', markedButton), { prevented: true, sent: drag })
  assert.deepEqual(mouse('mousedown', blockedChild), { prevented: false, sent: [] })
  assert.deepEqual(mouse('mousedown', tab), { prevented: false, sent: [] })
  assert.deepEqual(mouse('mousedown', untabbable), { prevented: true, sent: drag })
  assert.deepEqual(mouse('mousedown', bar, { button: 2 }), { prevented: false, sent: [] })
  // A still double click toggles maximize on release; a moved one does not.
  const toggle = ['plugin:window|internal_toggle_maximize']
  assert.deepEqual(mouse('mousedown', bar, { detail: 2 }), { prevented: false, sent: [] })
  assert.deepEqual(mouse('mouseup', bar, { detail: 2 }), { prevented: false, sent: toggle })
  mouse('mousedown', bar, { detail: 2 })
  assert.deepEqual(mouse('mouseup', bar, { detail: 2, x: 6 }).sent, [])
  assert.deepEqual(mouse('mouseup', bar, { detail: 1 }).sent, [])
})

check('print invokes the webview print command', async () => {
  fetchHandler = () => answer('"Command plugin:webview|print not allowed by ACL"', {
    'Shell-Response': 'error', 'Content-Type': 'application/json'
  })
  await assert.rejects(window.print(), (e) => e === 'Command plugin:webview|print not allowed by ACL')
  assert.equal(fetchCalls.at(-1).url, 'ipc://localhost/plugin%3Awebview%7Cprint')
})

// ---- fallback: must run last, it lasts for the page's life -----------------
check('a failed scheme request moves the page to the message port for good', async () => {
  fetchHandler = () => Promise.reject(new TypeError('blocked'))
  const before = fetchCalls.length
  const pendingCallbacks = internals.callbacks.size  // drag invocations never answered
  const pending = internals.invoke('plugin:path|join', new Map([['paths', ['a']]]), {
    headers: { 'Shell-Channel-Id': '3' }
  })
  await tick()
  await tick()
  assert.equal(fetchCalls.length, before + 1)
  assert.equal(posted.length, 1)
  assert.match(warnings.splice(0).join(), /falling back/)
  const message = JSON.parse(posted[0])
  assert.deepEqual(Object.keys(message),
    ['cmd', 'callback', 'error', 'options', 'payload', '__SHELL_INVOKE_KEY__'])
  assert.equal(message.cmd, 'plugin:path|join')
  assert.deepEqual(message.options, { headers: { 'Shell-Channel-Id': '3' }, customProtocolIpcBlocked: true })
  assert.deepEqual(message.payload, { paths: ['a'] })
  assert.equal(message.__SHELL_INVOKE_KEY__, invokeKey)
  internals.runCallback(message.callback, 'a')
  assert.equal(await pending, 'a')
  assert.equal(internals.callbacks.size, pendingCallbacks)

  const second = internals.invoke('x', new Uint8Array([1]))
  assert.equal(fetchCalls.length, before + 1)
  const again = JSON.parse(posted[1])
  assert.deepEqual(again.payload, [1])
  assert.deepEqual(again.options, { customProtocolIpcBlocked: true })
  internals.runCallback(again.error, 'no')
  await assert.rejects(second, (e) => e === 'no')
})

check('an unreadable body also falls back (fresh page)', async () => {
  const sent = []
  const calls = []
  const context = vm.createContext({
    console: { warn: () => {}, error: () => {} },
    crypto, Headers, Response, setTimeout,
    CustomEvent,
    dispatchEvent: relayTo(sent),
    document: { addEventListener: () => {} },
    fetch: (url) => {
      calls.push(url)
      return answer('{not json', { 'Shell-Response': 'ok', 'Content-Type': 'application/json' })
    }
  })
  vm.runInContext('globalThis.window = globalThis', context)
  for (const [file, code] of scripts) vm.runInContext(code, context, { filename: file })
  context.window.__SHELL_INTERNALS__.invoke('a')
  await tick()
  await tick()
  await tick()
  context.window.__SHELL_INTERNALS__.invoke('b')
  assert.deepEqual(calls, ['ipc://localhost/a'])
  assert.deepEqual(sent.map((s) => JSON.parse(s).cmd), ['a', 'b'])
})

;(async () => {
  for (const [name, fn] of checks) {
    try {
      await fn()
    } catch (e) {
      failures.push(`${name}: ${e && e.stack ? e.stack : e}`)
    }
  }
  for (const f of failures) console.error(`FAIL ${f}`)
  console.log(`${checks.length - failures.length}/${checks.length} page script checks passed`)
  process.exit(failures.length ? 1 : 0)
})()
