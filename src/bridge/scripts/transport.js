// Carries invocation messages to the shell: a POST on the ipc scheme first,
// the web view's message port for the rest of the page's life once that fails.
;(function () {
  const invokeKey = __LOMIR_INVOKE_KEY__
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

  function processIpcMessage(message) {
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
      return { contentType: 'application/octet-stream', data: message }
    }
    if (Array.isArray(message)) {
      // A fetch body made from an array would be its text ("1,2,3"), not its bytes.
      return { contentType: 'application/octet-stream', data: Uint8Array.from(message) }
    }
    const data = JSON.stringify(message, (_key, value) => {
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
    })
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

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = new Headers((options && options.headers) || {})
    headers.set('Content-Type', contentType)
    headers.set('Shell-Callback', String(callback))
    headers.set('Shell-Error', String(error))
    headers.set('Shell-Invoke-Key', invokeKey)
    fetch(window.__SHELL_INTERNALS__.convertFileSrc(cmd, 'ipc'), {
      method: 'POST',
      body: data,
      headers
    })
      .then((response) => {
        const callbackId = response.headers.get('Shell-Response') === 'ok' ? callback : error
        return readBody(response).then((body) => [callbackId, body])
      })
      .then(
        ([callbackId, body]) => {
          window.__SHELL_INTERNALS__.runCallback(callbackId, body)
        },
        (reason) => {
          // Only a failed request or an unreadable body gets here, never an
          // exception from the page's own callback.
          console.warn(
            'IPC custom protocol failed, falling back to the message port (postMessage):',
            reason
          )
          useMessagePort = true
          window.__SHELL_INTERNALS__.postMessage(message)
        }
      )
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
