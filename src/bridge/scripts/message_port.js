// The page's handle on the web view's native "ipc" message handler: the web
// view picks the message up from this event, out of the page's reach.
;(function () {
  const messageEvent = __LOMIR_MESSAGE_EVENT__
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (s) => {
        window.dispatchEvent(new CustomEvent(messageEvent, { detail: s }))
      }
    })
  })
})()
