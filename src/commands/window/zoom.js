// Zoom shortcuts: Ctrl with -, = or +, 0 and Ctrl with the mouse wheel.
;(function () {
  const MIN_ZOOM = 0.2
  const MAX_ZOOM = 10
  const STEP = 0.2
  let zoom = 1

  function apply(level) {
    zoom = Math.min(Math.max(level, MIN_ZOOM), MAX_ZOOM)
    window.__SHELL_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: zoom })
  }

  window.addEventListener('keydown', (event) => {
    if (!event.ctrlKey) {
      return
    }
    switch (event.key) {
      case '-':
        apply(zoom - STEP)
        break
      case '=':
      case '+':
        apply(zoom + STEP)
        break
      case '0':
        apply(1)
        break
      default:
        break
    }
  })

  window.addEventListener(
    'mousewheel',
    (event) => {
      if (!event.ctrlKey) {
        return
      }
      event.preventDefault()
      apply(event.deltaY < 0 ? zoom + STEP : zoom - STEP)
    },
    { passive: false }
  )
})()
