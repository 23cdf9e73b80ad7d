// Relays the page's messages to the web view from a script world of its own,
// which the page cannot reach. It posts the URL its document started with and
// the message joined by a line break: a parsed URL never holds one, and a
// string crosses cheaper than an object. Short messages posted in one task
// cross together when the task ends, as one array [url, message...]: each
// crossing costs both processes far more than the few bytes it carries. A
// long message goes first in pieces, each "\n<length of the whole>\n<piece>",
// and ends with the usual form carrying the last piece; after a piece, what
// follows is held back until the web view asks for it. A piece never ends
// inside a surrogate pair. A message over the cap never crosses, and a
// document that is not local, whose calls are only ever refused, sends only
// what the refusal needs, in a shape of fixed small size however large the
// call: a command name of a few hundred characters at most, callback ids
// that are safe integers, and a key of the keys' length (any other string
// as an empty one, so it stays a wrong key); anything else is left out.
// This is the one description of these forms; shell/relay_reader.cpp reads them.
;(() => {
  const documentUrl = window.location.href
  const local = (__LOMIR_LOCAL_PAGE_TEST__) === true
  const handler = window.webkit.messageHandlers.__LOMIR_MESSAGE_HANDLER__
  const cap = __LOMIR_MESSAGE_CAP__
  const pieceLength = 256 * 1024
  const maxBatch = 256
  const maxRefusedCommand = 256
  const keyLength = __LOMIR_KEY_LENGTH__
  const held = []
  let waiting = false
  const sendHeld = () => {
    while (!waiting && held.length > 0) {
      const [text, piece] = held.shift()
      handler.postMessage(text)
      waiting = piece
    }
  }
  const post = (text, piece) => {
    held.push([text, piece])
    sendHeld()
  }
  window.__LOMIR_NEXT_PIECE__ = () => {
    waiting = false
    sendHeld()
  }
  let batch = []
  let batchLength = 0
  const flush = () => {
    if (batch.length === 0) return
    post(batch.length === 1 ? documentUrl + '\n' + batch[0] : [documentUrl, ...batch], false)
    batch = []
    batchLength = 0
  }
  const refusable = (message) => {
    let call = null
    try { call = JSON.parse(message) } catch {}
    if (call === null || typeof call !== 'object' || Array.isArray(call)) return 'null'
    const { cmd, callback, error, __SHELL_INVOKE_KEY__: key } = call
    const id = (value) => (Number.isSafeInteger(value) ? value : undefined)
    return JSON.stringify({
      cmd: typeof cmd === 'string' && cmd.length <= maxRefusedCommand ? cmd : undefined,
      callback: id(callback),
      error: id(error),
      payload: null,
      __SHELL_INVOKE_KEY__: typeof key === 'string' ? (key.length === keyLength ? key : '') : undefined
    })
  }
  window.addEventListener(__LOMIR_MESSAGE_EVENT__, (event) => {
    const message = event.detail
    if (typeof message !== 'string') return
    // Each UTF-16 unit is at least one byte of the message's UTF-8.
    if (message.length > cap) {
      console.error(`message is larger than ${cap} bytes`)
      return
    }
    if (!local) return post(documentUrl + '\n' + refusable(message), false)
    if (message.length <= pieceLength) {
      if (batchLength + message.length > pieceLength || batch.length === maxBatch) flush()
      if (batch.length === 0) queueMicrotask(flush)
      batch.push(message)
      batchLength += message.length
      return
    }
    flush()
    let start = 0
    while (message.length - start > pieceLength) {
      let end = start + pieceLength
      const unit = message.charCodeAt(end - 1)
      if (unit >= 0xd800 && unit <= 0xdbff) end--
      post('\n' + message.length + '\n' + message.slice(start, end), true)
      start = end
    }
    post(documentUrl + '\n' + (start === 0 ? message : message.slice(start)), false)
  }, true)
})()
