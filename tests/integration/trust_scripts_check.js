// Runs the rendered trust scripts (argv[2]: a folder with local_page_flag.js,
// relay.js and setup.json) in fake documents, each in a fresh context as the
// engine gives every document its own worlds, and checks what the shell would
// receive. Exit status 0 means every check passed; each failure is printed.
'use strict'
const assert = require('node:assert/strict')
const fs = require('node:fs')
const path = require('node:path')
const vm = require('node:vm')

const dir = process.argv[2]
const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8')
const flagScript = read('local_page_flag.js')
const relayScript = read('relay.js')
const setup = JSON.parse(read('setup.json'))
const pieceLength = 256 * 1024

// A document at `href` with the relay in its world: what the page dispatches
// goes to `send`, what the relay posts to the web view lands in `posted`, and
// `endTask` runs what the relay left for the end of the page's task.
function relayDocument(href) {
  const url = new URL(href)
  const posted = []
  const errors = []
  const listeners = []
  const microtasks = []
  const world = {
    queueMicrotask: (fn) => microtasks.push(fn),
    location: { href: url.href, protocol: url.protocol, host: url.host },
    webkit: { messageHandlers: { [setup.handler]: { postMessage: (text) => posted.push(
      typeof text === 'string' ? text : Array.from(text)) } } },
    addEventListener: (type, fn) => listeners.push([type, fn]),
    console: { error: (...args) => errors.push(args.join(' ')) }
  }
  world.window = world
  vm.runInNewContext(relayScript, world, { filename: 'relay.js' })
  return {
    posted,
    errors,
    send: (detail) => {
      for (const [type, fn] of listeners) if (type === setup.event) fn({ detail })
    },
    nextPiece: () => world[setup.nextPiece](),
    endTask() {
      while (microtasks.length > 0) microtasks.shift()()
    },
    // Asks for pieces as the web view does until the message is complete.
    drain() {
      while (posted.length > 0 && typeof posted.at(-1) === 'string' && posted.at(-1).startsWith('\n')) {
        const count = posted.length
        world[setup.nextPiece]()
        assert.ok(posted.length > count, 'a piece was asked for and nothing came')
      }
    }
  }
}

const failures = []
function check(name, fn) {
  try {
    fn()
  } catch (e) {
    failures.push(name)
    console.error(`FAIL ${name}\n${e.stack}`)
  }
}

check('the flag is settled from the document\'s address, read-only and fixed', () => {
  for (const [href, local] of [
    [setup.localUrl, true],
    [setup.foreignUrl, false],
    ['https://evil.test/' + new URL(setup.localUrl).host, false]
  ]) {
    const url = new URL(href)
    const document = { location: { href, protocol: url.protocol, host: url.host } }
    document.window = document
    vm.runInNewContext(flagScript, document)
    const d = Object.getOwnPropertyDescriptor(document, setup.flag)
    assert.deepEqual(d, { value: local, writable: false, enumerable: false, configurable: false }, href)
    assert.throws(() => vm.runInNewContext(
      `Object.defineProperty(window, '${setup.flag}', { value: ${!local} })`, document), { name: 'TypeError' })
    vm.runInNewContext(`window['${setup.flag}'] = ${!local}`, document)
    assert.equal(document[setup.flag], local, href)
  }
})

check('a local document sends a message as it is, after the address it started with', () => {
  const doc = relayDocument(setup.localUrl)
  const call = JSON.stringify({ cmd: 'x', callback: 1, error: 2, payload: { a: 'é😀' }, options: {} })
  doc.send(call)
  assert.deepEqual(doc.posted, [], 'nothing crosses before the task ends')
  doc.endTask()
  doc.send('')
  doc.endTask()
  assert.deepEqual(doc.posted, [`${setup.localUrl}\n${call}`, `${setup.localUrl}\n`])
})

check('short local messages of one task cross together, in order, in batches of bounded size', () => {
  const url = setup.localUrl
  const numbered = (count) => Array.from({ length: count }, (_, i) => `m${i}`)
  const half = 'q'.repeat(pieceLength / 2)
  for (const [name, sent, expected] of [
    ['two', ['a', 'b'], [[url, 'a', 'b']]],
    ['300 short', numbered(300), [[url, ...numbered(256)], [url, ...numbered(300).slice(256)]]],
    ['a piece and one unit', [half, half, 'x'], [[url, half, half], `${url}\nx`]],
    ['a long one between', ['a', 'L'.repeat(pieceLength + 1), 'b'],
      [`${url}\na`, `\n${pieceLength + 1}\n${'L'.repeat(pieceLength)}`, `${url}\nL`, `${url}\nb`]]
  ]) {
    const doc = relayDocument(url)
    for (const message of sent) doc.send(message)
    doc.drain()
    doc.endTask()
    assert.deepEqual(doc.posted, expected, name)
  }
})

check('only strings cross, and none over the cap', () => {
  for (const href of [setup.localUrl, setup.foreignUrl]) {
    const doc = relayDocument(href)
    for (const detail of [undefined, null, 5, { cmd: 'x' }, ['x'], 'a'.repeat(setup.cap + 1)]) {
      doc.send(detail)
    }
    assert.deepEqual(doc.posted, [], href)
    assert.equal(doc.errors.length, 1, href)
    assert.match(doc.errors[0], new RegExp(`larger than ${setup.cap} bytes`))
    doc.send('a'.repeat(setup.cap))
    doc.drain()
    assert.ok(doc.posted.length > 0, `${href}: a message at the cap crosses`)
  }
})

check('a document that is not local sends only what a refusal needs', () => {
  const key = 'k'.repeat(setup.keyLength)
  const longest = 'c'.repeat(256)
  const refusal = (cmd, callback, error, key) => JSON.stringify(
    { cmd, callback, error, payload: null, __SHELL_INVOKE_KEY__: key })
  for (const [message, sent] of [
    [JSON.stringify({ cmd: 'c', callback: 1, error: 2, payload: 'x'.repeat(100000), options: { a: 1 },
      __SHELL_INVOKE_KEY__: key }), refusal('c', 1, 2, key)],
    // Every member in a shape of bounded size, or left out; a key of
    // another length stays a wrong one.
    [JSON.stringify({ cmd: longest, callback: Number.MAX_SAFE_INTEGER, error: 0, __SHELL_INVOKE_KEY__: 'k' }),
      refusal(longest, Number.MAX_SAFE_INTEGER, 0, '')],
    [JSON.stringify({ cmd: longest + 'c', callback: new Array(100000).fill(1), error: 1.5,
      __SHELL_INVOKE_KEY__: key + 'k' }), '{"payload":null,"__SHELL_INVOKE_KEY__":""}'],
    [JSON.stringify({ cmd: ['c'], callback: '1', error: Number.MAX_SAFE_INTEGER + 1,
      __SHELL_INVOKE_KEY__: { k: key } }), '{"payload":null}'],
    [JSON.stringify({ cmd: 'c' }), '{"cmd":"c","payload":null}'],
    ['not json', 'null'],
    ['[1,2]', 'null'],
    ['null', 'null'],
    ['5', 'null'],
    ['"text"', 'null'],
    // Long enough to go in pieces were the document local: it goes whole.
    [JSON.stringify({ cmd: 'c', payload: 'y'.repeat(3 * pieceLength) }), '{"cmd":"c","payload":null}']
  ]) {
    const doc = relayDocument(setup.foreignUrl)
    doc.send(message)
    assert.deepEqual(doc.posted, [`${setup.foreignUrl}\n${sent}`], message.slice(0, 60))
  }
})

check('a long local message crosses in asked-for pieces without splitting a surrogate pair', () => {
  const doc = relayDocument(setup.localUrl)
  const long = 'a'.repeat(pieceLength - 1) + '\u{1F600}' + '\u00e9'.repeat(300000) + '\u{1F600}'.repeat(200000)
  doc.send(long)
  doc.send('after')
  // One piece at a time: the rest waits until the web view asks.
  assert.equal(doc.posted.length, 1)
  doc.drain()
  doc.endTask()
  const [last, after] = doc.posted.splice(-2)
  assert.equal(after, `${setup.localUrl}\nafter`)
  assert.ok(last.startsWith(`${setup.localUrl}\n`))
  const pieces = doc.posted.map((text) => {
    const match = /^\n(\d+)\n/.exec(text)
    assert.ok(match, 'a piece names the length of the whole')
    assert.equal(Number(match[1]), long.length)
    return text.slice(match[0].length)
  })
  pieces.push(last.slice(setup.localUrl.length + 1))
  assert.equal(pieces[0].length, pieceLength - 1, 'the pair at the first boundary stays whole')
  for (const piece of pieces) {
    assert.ok(piece.length > 0 && piece.length <= pieceLength, `piece of ${piece.length} units`)
    const unit = piece.charCodeAt(piece.length - 1)
    assert.ok(unit < 0xd800 || unit > 0xdbff, 'a piece ends inside a surrogate pair')
  }
  assert.ok(pieces.join('') === long, 'the pieces make the message')
})

check('a message goes in pieces only past the piece length', () => {
  for (const [length, posts] of [[pieceLength, 1], [pieceLength + 1, 2], [2 * pieceLength + 1, 3]]) {
    const doc = relayDocument(setup.localUrl)
    doc.send('z'.repeat(length))
    doc.endTask()
    doc.drain()
    assert.equal(doc.posted.length, posts, `${length} units`)
  }
})

check('asking for a piece when none is held sends nothing', () => {
  const doc = relayDocument(setup.localUrl)
  doc.nextPiece()
  doc.send('one')
  doc.endTask()
  doc.nextPiece()
  assert.deepEqual(doc.posted, [`${setup.localUrl}\none`])
})

if (failures.length > 0) {
  console.error(`${failures.length} check(s) failed`)
  process.exit(1)
}
console.log('all trust script checks passed')
