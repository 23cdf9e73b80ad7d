// The page's handle on the web view's native "ipc" message handler.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (s) => {
      window.webkit.messageHandlers.ipc.postMessage(s)
    }
  })
})
