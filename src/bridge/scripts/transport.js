// Carries invocation messages to the shell: a POST on the ipc scheme first,
// the web view's message port for the rest of the page's life once that fails.
;(function () {
  // Read here, in the one function no page can reach, so no function text
  // the page can print holds the key it did not get.
  const invokeKey = window.__LOMIR_LOCAL_PAGE_FLAG__ === true ? __LOMIR_INVOKE_KEY__ : __LOMIR_REMOTE_KEY__
  const osName = __LOMIR_OS_NAME__
  const fetchChannelDataCommand = __LOMIR_FETCH_CHANNEL_DATA_COMMAND__
  // Set once a scheme request fails; never cleared.
  let useMessagePort = false

  // On this host system (osName) the web engine takes POST bodies on custom
  // schemes, so every command may use the scheme transport.
  const schemeForEveryCommand = true

  // The channel-data fetch always qualifies while the scheme still works.
  function qualifiesForScheme(cmd) {
    return schemeForEveryCommand || cmd === fetchChannelDataCommand
  }

  // What the replacer does; JSON.stringify calls it for every value, so it
  // runs only when needsReplacer finds a value it would change.
  function ipcReplacer(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if (value !== null && typeof value === 'object' &&
        typeof value.__SHELL_TO_IPC_KEY__ === 'function') {
      return value.__SHELL_TO_IPC_KEY__()
    }
    return value
  }

  // Deeper values are left to the replacer, which also gives cyclic values
  // their usual TypeError.
  const maxScanDepth = 64

  // True unless the value is plain data (primitives, plain objects, arrays)
  // that the replacer would return unchanged; anything else, including a
  // toJSON method whose result the replacer would see, takes the replacer.
  function needsReplacer(value, depth) {
    if (typeof value === 'bigint') return true
    if (value === null || typeof value !== 'object') return false
    if (depth > maxScanDepth || typeof value.toJSON === 'function' ||
        typeof value.__SHELL_TO_IPC_KEY__ === 'function') {
      return true
    }
    if (Array.isArray(value)) {
      if (Object.getPrototypeOf(value) !== Array.prototype) return true
      for (let i = 0; i < value.length; i++) {
        const item = value[i]
        if ((typeof item === 'object' || typeof item === 'bigint') && needsReplacer(item, depth + 1)) {
          return true
        }
      }
      return false
    }
    const prototype = Object.getPrototypeOf(value)
    if (prototype !== Object.prototype && prototype !== null) return true
    for (const key of Object.keys(value)) {
      const item = value[key]
      if ((typeof item === 'object' || typeof item === 'bigint') && needsReplacer(item, depth + 1)) {
        return true
      }
    }
    return false
  }

  function isByte(item) {
    return Number.isInteger(item) && item >= 0 && item <= 255
  }

  function processIpcMessage(message) {
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
      return { contentType: 'application/octet-stream', data: message }
    }
    if (Array.isArray(message) && message.every(isByte)) {
      // A fetch body made from an array would be its text ("1,2,3"), not its bytes.
      // Other arrays go as JSON: as bytes, 256 would arrive as 0.
      return { contentType: 'application/octet-stream', data: Uint8Array.from(message) }
    }
    const data = needsReplacer(message, 0)
      ? JSON.stringify(message, ipcReplacer)
      : JSON.stringify(message)
    return { contentType: 'application/json', data }
  }

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    switch (contentType) {
      case 'application/json':
        return response.json()
      case 'text/plain':
        return response.text()
      default:
        return response.arrayBuffer()
    }
  }

  // A plain object is the cheap form; caller headers go through Headers so a
  // differently cased duplicate is still overwritten, not appended to.
  function requestHeaders(options, contentType, callback, error) {
    if (!(options && options.headers)) {
      return {
        'Content-Type': contentType,
        'Shell-Callback': String(callback),
        'Shell-Error': String(error),
        'Shell-Invoke-Key': invokeKey
      }
    }
    const headers = new Headers(options.headers)
    headers.set('Content-Type', contentType)
    headers.set('Shell-Callback', String(callback))
    headers.set('Shell-Error', String(error))
    headers.set('Shell-Invoke-Key', invokeKey)
    return headers
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = requestHeaders(options, contentType, callback, error)
    // Only a failed request or an unreadable body gets here, never an
    // exception from the page's own callback.
    const fallBack = (reason) => {
      console.warn(
        'IPC custom protocol failed, falling back to the message port (postMessage):',
        reason
      )
      useMessagePort = true
      window.__SHELL_INTERNALS__.postMessage(message)
    }
    fetch(window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
      method: 'POST',
      body: data,
      headers
    }).then((response) => {
      const callbackId = response.headers.get('Shell-Response') === 'ok' ? callback : error
      return readBody(response).then((body) => {
        window.__SHELL_INTERNALS__.runCallback(callbackId, body)
      }, fallBack)
    }, fallBack)
  }

  function sendOverMessagePort(message) {
    const { cmd, callback, error, payload, options } = message
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: useMessagePort },
      payload,
      __SHELL_INVOKE_KEY__: invokeKey
    })
    window.ipc.postMessage(data)
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, 'postMessage', {
    value: (message) => {
      if (!useMessagePort && qualifiesForScheme(message.cmd)) {
        sendOverScheme(message)
      } else {
        sendOverMessagePort(message)
      }
    }
  })
})()
