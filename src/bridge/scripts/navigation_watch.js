// Tells the web view, from a script world of its own, where the top document
// is about to navigate itself. The engine fires `navigate` in the top
// document only for navigations that document (or one of its own origin)
// starts, never for a frame of another origin, and before it asks the web
// view about the navigation; what is posted here cannot come from the page.
;(() => {
  if (typeof navigation === 'undefined') return
  const documentUrl = window.location.href
  const handler = window.webkit.messageHandlers.__LOMIR_NAVIGATION_HANDLER__
  navigation.addEventListener('navigate', (event) => {
    if (event.destination.sameDocument) return
    handler.postMessage(documentUrl + '\n' + event.destination.url)
  }, true)
})()
