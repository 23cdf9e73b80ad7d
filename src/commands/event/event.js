// Lets the page drop one listener's callback before it asks the shell to unlisten.
;(function () {
  function unregisterListener(event, eventId) {
    const table = window.__internal_unstable_listeners_object_id__
    const listeners = table ? table[event] : undefined
    const listener = listeners ? listeners[eventId] : undefined
    if (listener) {
      window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId)
    }
  }

  Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
    value: { unregisterListener }
  })
})()
