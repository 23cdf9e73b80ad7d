// One benchmark page for both programs. In the shell it calls through the
// injected bridge (`__SHELL_INTERNALS__.invoke`); in the bare engine program
// it drives the same two paths itself with the least the engine needs: a
// fetch POST to the `ipc` scheme with the same headers, and postMessage with
// the answer evaluated back as a callback script. In the bare program it
// also measures the message path answered through the engine's message
// reply (postMessage to `ipcReply` resolves with the answer), which the
// shell does not use.
//
// The page is served twice: first for the scheme path and everything else,
// then with `?phase=message` under a policy that blocks the scheme, so the
// shell's transport falls back to the message port. Every figure goes to
// the serving loopback server as JSON (POST /report): throughputs, higher
// is better, and latencies, named with "(ms)" or "/ quiet", lower is better.
;(function () {
  'use strict'

  const shell = window.__SHELL_INTERNALS__
  const phase = new URLSearchParams(location.search).get('phase') || 'scheme'
  const MiB = 1024 * 1024
  let only = ''
  let running = 'start' // the figure being measured, for an error report

  function report(value) {
    return fetch('/report', { method: 'POST', body: JSON.stringify(value) })
  }

  function log(text) {
    const pre = document.getElementById('log')
    if (pre) pre.textContent += text + '\n'
  }

  // ---- the bare engine's driver: what the engine itself needs on each path
  const bareKey = 'bare-engine-invoke-key'
  const bareCallbacks = new Map()
  let bareNextId = 1

  function bareRegister(callback, once) {
    const id = bareNextId++
    bareCallbacks.set(id, (data) => {
      if (once) bareCallbacks.delete(id)
      callback(data)
    })
    return id
  }

  window.__benchRun = (id, data) => {
    const callback = bareCallbacks.get(id)
    if (callback) callback(data)
  }

  function bareScheme(cmd, payload, headers) {
    const raw = payload instanceof Uint8Array || payload instanceof ArrayBuffer
    const id = bareNextId++
    return fetch('ipc://localhost/' + encodeURIComponent(cmd), {
      method: 'POST',
      body: raw ? payload : JSON.stringify(payload),
      headers: {
        ...headers,
        'Content-Type': raw ? 'application/octet-stream' : 'application/json',
        'Shell-Callback': String(id),
        'Shell-Error': String(id + 1),
        'Shell-Invoke-Key': bareKey
      }
    }).then((response) =>
      response.headers.get('Content-Type') === 'application/json' ? response.json() : response.arrayBuffer()
    )
  }

  function bareMessage(cmd, payload) {
    return new Promise((resolve) => {
      const callback = bareRegister(resolve, true)
      window.webkit.messageHandlers.ipc.postMessage(
        JSON.stringify({ cmd, callback, error: callback + 1, payload, __SHELL_INVOKE_KEY__: bareKey })
      )
    })
  }

  // The same message, answered through the engine's reply: no callback.
  function bareReply(cmd, payload) {
    return window.webkit.messageHandlers.ipcReply.postMessage(
      JSON.stringify({ cmd, payload, __SHELL_INVOKE_KEY__: bareKey })
    )
  }

  // A parked channel message: fetched over the scheme like the shell's.
  window.__benchFetch = (dataId, callback, index) => {
    bareScheme('plugin:__SHELL_CHANNEL__|fetch', null, { 'Shell-Channel-Id': String(dataId) })
      .then((message) => window.__benchRun(callback, { message, index }))
      .catch(console.error)
  }

  // The path the bare driver takes; the shell's transport picks its own.
  let barePath = phase
  const invoke = shell
    ? (cmd, payload, headers) => shell.invoke(cmd, payload, { headers })
    : (cmd, payload, headers) => (barePath === 'message' ? bareMessage(cmd, payload) : bareScheme(cmd, payload, headers))
  const channelId = shell ? (callback) => shell.transformCallback(callback) : (callback) => bareRegister(callback, false)

  // ---- figures

  // Seconds `body` takes. The runner notes the programs' CPU time at the
  // marks around it, outside the timed span. A body quicker than one tick of
  // the page's clock runs again until a tick has passed, and the time is
  // shared among its runs.
  async function timed(name, operations, body) {
    await report({ event: 'mark', name, operations })
    const start = performance.now()
    let runs = 0
    let elapsed = 0
    do {
      await body()
      runs++
      elapsed = performance.now() - start
    } while (elapsed <= 0)
    await report({ event: 'mark', name, operations: operations * runs })
    return elapsed / 1000 / runs
  }

  // Records `name` as `per / seconds` of the measured `body`, after one
  // untimed `warm` run. Skipped unless the name contains the run's `only`.
  async function rate(figures, name, per, operations, warm, body) {
    if (!name.includes(only)) return
    running = name
    await warm()
    figures[name] = per / (await timed(name, operations, body))
  }

  const small = () => invoke('plugin:app|version', {})
  const smallByReply = () => bareReply('plugin:app|version', {})

  async function sequential(count, call = small) {
    for (let i = 0; i < count; ++i) await call()
  }

  function concurrent(count, call = small) {
    return Promise.all(Array.from({ length: count }, call))
  }

  async function bytesRoundTrip(size, repeats) {
    const payload = new Uint8Array(size).map((_, i) => i & 255)
    for (let i = 0; i < repeats; ++i) {
      const answer = await invoke('plugin:bench|echo', payload)
      if (answer.byteLength !== size) throw new Error(`echo answered ${answer.byteLength} bytes, not ${size}`)
    }
  }

  async function imageRoundTrip(side, repeats) {
    const rgba = Array.from({ length: side * side * 4 }, (_, i) => i & 255)
    for (let i = 0; i < repeats; ++i) {
      const rid = await invoke('plugin:image|new', { rgba, width: side, height: side })
      const pixels = await invoke('plugin:image|rgba', { rid })
      if (pixels.length !== rgba.length) throw new Error(`rgba answered ${pixels.length} values`)
      if (shell) await invoke('plugin:resources|close', { rid })
    }
  }

  // Resolves when the end notice and every message before it have arrived
  // (fetched messages may overtake it).
  function stream(kind, total, chunk) {
    return new Promise((resolve, reject) => {
      let received = 0
      let bytes = 0
      let end = null
      const settle = () => {
        if (end === null || received !== end) return
        if (bytes !== total) reject(new Error(`channel carried ${bytes} bytes, not ${total}`))
        else resolve()
      }
      const id = channelId((m) => {
        if (m.end) {
          end = m.index
        } else {
          received += 1
          bytes += kind === 'raw' ? m.message.byteLength : m.message.length + 2
        }
        settle()
      })
      invoke('plugin:bench|stream', { onMessage: '__CHANNEL__:' + id, total, chunk, kind }).catch(reject)
    })
  }

  async function schemeFigures(s) {
    const figures = {}
    await rate(figures, 'small calls, scheme, sequential (calls/s)', s.calls, s.calls,
      () => sequential(s.warmCalls), () => sequential(s.calls))
    await rate(figures, 'small calls, scheme, concurrent (calls/s)', s.calls, s.calls,
      () => concurrent(s.warmCalls), () => concurrent(s.calls))
    await rate(figures, 'bytes round trip (MiB/s)', (s.bytes * s.bytesRepeats) / MiB, s.bytesRepeats,
      () => bytesRoundTrip(s.bytes, s.warmRepeats), () => bytesRoundTrip(s.bytes, s.bytesRepeats))
    await rate(figures, 'image new + rgba (images/s)', s.imageRepeats, s.imageRepeats,
      () => imageRoundTrip(s.imageSide, 1), () => imageRoundTrip(s.imageSide, s.imageRepeats))
    await rate(figures, 'channel, fetched raw (MiB/s)', s.streamTotal / MiB, s.streamTotal / s.rawChunk,
      () => stream('raw', s.rawChunk * 4, s.rawChunk), () => stream('raw', s.streamTotal, s.rawChunk))
    await rate(figures, 'channel, inline JSON (MiB/s)', s.streamTotal / MiB, s.streamTotal / s.jsonChunk,
      () => stream('json', s.jsonChunk * 64, s.jsonChunk), () => stream('json', s.streamTotal, s.jsonChunk))
    await latencyFigures(s, figures)
    await laterMessageFigures(s, figures)
    return figures
  }

  // ---- latency: one small call's round trip, sequential samples

  // The engine's clock ticks in whole milliseconds, about a small call's
  // time, so a quantile of whole-tick samples (sorted) is placed inside its
  // tick by how many samples lie below it there (as for grouped data).
  function quantile(samples, p) {
    const whole = samples.every((x) => Math.abs(x - Math.round(x)) < 1e-6)
    const sorted = whole ? samples.map(Math.round) : samples
    const tick = whole ? 1 : 0
    const rank = sorted.length * p
    const value = sorted[Math.min(sorted.length - 1, Math.floor(rank))]
    const below = sorted.indexOf(value)
    const within = sorted.lastIndexOf(value) + 1 - below
    return value - tick / 2 + (tick * (rank - below)) / within
  }

  // At most `count` samples, and none started after `seconds` (a flood can
  // slow each call down by orders of magnitude).
  async function roundTrips(count, seconds, call = small) {
    const samples = []
    const end = performance.now() + seconds * 1000
    for (let i = 0; i < count && performance.now() < end; ++i) {
      const start = performance.now()
      await call()
      samples.push(performance.now() - start)
    }
    samples.sort((a, b) => a - b)
    return { median: quantile(samples, 0.5), p99: quantile(samples, 0.99), worst: samples[samples.length - 1] }
  }

  let floodRate = 0 // the last flood's wrong-key calls per second

  // A frame from another origin (the server's other name) that floods the
  // scheme with wrong-key calls, each with a body of `bodyBytes` (or a small
  // JSON one), while `body` runs.
  async function underFlood(depth, body, bodyBytes = 0) {
    const frame = document.createElement('iframe')
    const foreign = new URL('flood.html', location.href)
    foreign.hostname = foreign.hostname === 'localhost' ? '127.0.0.1' : 'localhost'
    const answer = (key) =>
      new Promise((resolve) => {
        const listen = (event) => {
          if (event.source !== frame.contentWindow || !event.data || !(key in event.data)) return
          window.removeEventListener('message', listen)
          resolve(event.data[key])
        }
        window.addEventListener('message', listen)
      })
    const ready = answer('floodReady')
    frame.src = foreign.href
    document.body.appendChild(frame)
    await ready
    const flooding = answer('flooding')
    frame.contentWindow.postMessage({ flood: 'start', depth, bodyBytes }, '*')
    await flooding
    const start = performance.now()
    try {
      return await body()
    } finally {
      const flooded = answer('flooded')
      frame.contentWindow.postMessage({ flood: 'stop' }, '*')
      floodRate = (await flooded) / ((performance.now() - start) / 1000)
      frame.remove()
    }
  }

  // `depth` of the page's own calls kept in flight while `body` runs.
  async function underLoad(depth, body) {
    let running = true
    let pending = 0
    let drained = null
    let failure = null
    const one = () => {
      pending += 1
      const next = () => {
        pending -= 1
        if (running && failure === null) one()
        else if (pending === 0 && drained) drained()
      }
      small().then(next, (error) => {
        failure = error
        next()
      })
    }
    for (let i = 0; i < depth; ++i) one()
    let result
    try {
      result = await body()
    } finally {
      running = false
      if (pending > 0) await new Promise((resolve) => (drained = resolve))
    }
    if (failure !== null) throw failure
    return result
  }

  async function latencyFigures(s, figures) {
    const name = 'small-call latency'
    const largeBodies = `foreign frame flooding with ${s.floodBodyBytes / 1024} KiB bodies`
    const cases = [
      ['quiet', (body) => body()],
      ['foreign frame flooding', (body) => underFlood(s.floodDepth, body)],
      [largeBodies, (body) => underFlood(s.largeFloodDepth, body, s.floodBodyBytes)],
      [`${s.loadDepth} own calls in flight`, (body) => underLoad(s.loadDepth, body)]
    ]
    if (!name.includes(only)) return // measured as one group
    running = name
    await roundTrips(s.warmCalls, s.latencySeconds)
    let quiet = 0
    for (const [condition, around] of cases) {
      const { median, p99, worst } = await around(() => roundTrips(s.latencyCalls, s.latencySeconds))
      figures[`${name}, ${condition}, median (ms)`] = median
      figures[`${name}, ${condition}, p99 (ms)`] = p99
      figures[`${name}, ${condition}, worst (ms)`] = worst
      if (condition === 'quiet') quiet = median
      else figures[`${name}, ${condition}, median / quiet`] = median / quiet
      if (condition === 'foreign frame flooding')
        figures[`${name}, the flood's wrong-key calls (calls/s)`] = floodRate
      if (condition === largeBodies)
        figures[`${name}, the large-body flood's wrong-key calls (calls/s)`] = floodRate
    }
  }

  // The message path as a real page meets it: in the document that already
  // did the work above, once the scheme stops answering (a policy added now
  // blocks it, so the shell's next fetch fails and its transport falls back).
  async function laterMessageFigures(s, figures) {
    const policy = document.createElement('meta')
    policy.httpEquiv = 'Content-Security-Policy'
    policy.content = "connect-src 'self'"
    document.head.appendChild(policy)
    barePath = 'message'
    await sequential(1)
    await rate(figures, 'small calls, message in a used document, sequential (calls/s)', s.calls, s.calls,
      () => sequential(s.warmCalls), () => sequential(s.calls))
    await rate(figures, 'small calls, message in a used document, concurrent (calls/s)', s.calls, s.calls,
      () => concurrent(s.warmCalls), () => concurrent(s.calls))
  }

  // Small calls on the message path answered one way (`how`, a name part,
  // and `call`): sequential and concurrent rates, and the quiet latency.
  async function messagePathFigures(s, figures, how, call) {
    await rate(figures, `small calls, ${how}, sequential (calls/s)`, s.calls, s.calls,
      () => sequential(s.warmCalls, call), () => sequential(s.calls, call))
    await rate(figures, `small calls, ${how}, concurrent (calls/s)`, s.calls, s.calls,
      () => concurrent(s.warmCalls, call), () => concurrent(s.calls, call))
    const name = `small-call latency, ${how}, quiet`
    if (!name.includes(only)) return
    running = name
    await roundTrips(s.warmCalls, s.latencySeconds, call)
    const { median, p99 } = await roundTrips(s.latencyCalls, s.latencySeconds, call)
    figures[`${name}, median (ms)`] = median
    figures[`${name}, p99 (ms)`] = p99
  }

  // How much faster the reply answers than the evaluated callback, for what
  // was measured both ways (above 1: the reply is faster).
  function replySpeedUps(figures) {
    const cases = [
      ['sequential calls', 'small calls, $, sequential (calls/s)', 'rate'],
      ['concurrent calls', 'small calls, $, concurrent (calls/s)', 'rate'],
      ['quiet latency, median', 'small-call latency, $, quiet, median (ms)', 'time'],
      ['quiet latency, p99', 'small-call latency, $, quiet, p99 (ms)', 'time']
    ]
    for (const [what, figure, kind] of cases) {
      const reply = figures[figure.replace('$', 'message answered by reply')]
      const evaluate = figures[figure.replace('$', 'message')]
      if (reply === undefined || evaluate === undefined) continue
      figures[`message, reply vs evaluation: ${what} (speed-up)`] = kind === 'rate' ? reply / evaluate : evaluate / reply
    }
  }

  async function messageFigures(s) {
    const figures = {}
    // The shell's transport falls back to the message port on the first call.
    await sequential(1)
    await messagePathFigures(s, figures, 'message', small)
    if (!shell) {
      await smallByReply()
      await messagePathFigures(s, figures, 'message answered by reply', smallByReply)
      replySpeedUps(figures)
    }
    return figures
  }

  async function run() {
    const sizes = await (await fetch('config')).json()
    only = sizes.only || ''
    const figures = phase === 'message' ? await messageFigures(sizes) : await schemeFigures(sizes)
    for (const [name, value] of Object.entries(figures)) log(`${name}: ${value.toFixed(1)}`)
    await report({ event: 'figures', phase, figures })
    if (phase === 'message') await report({ event: 'done' })
    else location.href = location.pathname + '?phase=message'
  }

  window.addEventListener('load', () => {
    const loaded = phase === 'scheme' ? report({ event: 'loaded', at: Date.now() }) : Promise.resolve()
    loaded
      .then(run)
      .catch((error) => report({ event: 'error', phase, running, text: String(error && error.stack ? error + '\n' + error.stack : error) }))
  })
})()
