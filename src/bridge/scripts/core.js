// The bridge core: pattern, message router, callback registry, invoke and
// event delivery, in that order, in one function scope.
;(function () {
  __LOMIR_FREEZE_PROTOTYPE__

  // ---- pattern
  function deepFreeze(object) {
    for (const name of Object.getOwnPropertyNames(object)) {
      const value = object[name]
      if (value !== null && typeof value === 'object') {
        deepFreeze(value)
      }
    }
    return Object.freeze(object)
  }

  Object.defineProperty(window.__SHELL_INTERNALS__, '__SHELL_PATTERN__', {
    value: deepFreeze(__LOMIR_PATTERN__)
  })

  // ---- message router (the pattern is read once, here)
  const pattern = window.__SHELL_INTERNALS__.__SHELL_PATTERN__.pattern

  Object.defineProperty(window.__SHELL_INTERNALS__, 'ipc', {
    value: Object.freeze((message) => {
      switch (pattern) {
        case 'brownfield':
          window.__SHELL_INTERNALS__.postMessage(message)
          break
        default:
          throw new Error(`unknown bridge pattern ${pattern}`)
      }
    })
  })

  // ---- callbacks and invoke
  const callbacks = new Map()

  // Ids come from a pool of random numbers refilled in one draw when spent,
  // rather than one draw per id.
  const uidPool = new Uint32Array(256)
  let uidNext = uidPool.length

  function uid() {
    if (uidNext === uidPool.length) {
      window.crypto.getRandomValues(uidPool)
      uidNext = 0
    }
    return uidPool[uidNext++]
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    return `${protocol}://localhost/${encodeURIComponent(filePath)}`
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function transformCallback(callback, once = false) {
    // A random id can repeat one that still waits for its answer, which
    // would then reach the wrong call; such an id is drawn again.
    let identifier = uid()
    while (callbacks.has(identifier)) identifier = uid()
    callbacks.set(identifier, (data) => {
      if (once) {
        unregisterCallback(identifier)
      }
      return callback && callback(data)
    })
    return identifier
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        `[LOMIR] Couldn't find callback id ${id}. This can happen when the page ` +
          'was reloaded while a native operation was still running.'
      )
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((response) => {
        resolve(response)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((failure) => {
        reject(failure)
        unregisterCallback(callback)
      }, true)
      window.__SHELL_INTERNALS__.ipc({ cmd, callback, error, payload, options })
    })
  }

  for (const [name, value] of [
    ['convertFileSrc', convertFileSrc],
    ['transformCallback', transformCallback],
    ['unregisterCallback', unregisterCallback],
    ['runCallback', runCallback],
    ['callbacks', callbacks],
    ['invoke', invoke]
  ]) {
    Object.defineProperty(window.__SHELL_INTERNALS__, name, { value })
  }

  // ---- event delivery: the shell names the listener ids an event goes to
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, ids) => {
      const table = window.__internal_unstable_listeners_object_id__
      const listeners = (table && table[eventData.event]) || []
      for (const id of ids) {
        const listener = listeners[id]
        if (listener) {
          eventData.id = id
          window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData)
        }
      }
    }
  })
})()
