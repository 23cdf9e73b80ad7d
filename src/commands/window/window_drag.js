// Window drag regions: a press on an element marked data-shell-drag-region asks
// the shell to move the window; a still double click toggles maximize.
;(function () {
  const ATTRIBUTE = 'data-shell-drag-region'
  const CLICKABLE_TAGS = new Set([
    'A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'
  ])
  const CLICKABLE_ROLES = new Set([
    'button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'
  ])

  function isClickable(element) {
    if (CLICKABLE_TAGS.has(element.tagName)) {
      return true
    }
    const editable = element.getAttribute('contenteditable')
    if (editable !== null && editable !== 'false') {
      return true
    }
    const tabindex = element.getAttribute('tabindex')
    if (tabindex !== null && tabindex !== '-1') {
      return true
    }
    const role = element.getAttribute('role')
    return role !== null && CLICKABLE_ROLES.has(role)
  }

  // Walks from the target outward; the nearest decisive element wins.
  function isDragRegion(event) {
    for (const element of event.composedPath()) {
      if (!(element instanceof HTMLElement)) {
        continue
      }
      const value = element.getAttribute(ATTRIBUTE)
      if (value === null) {
        if (isClickable(element)) {
          return false
        }
        continue
      }
      if (value === 'false') {
        return false
      }
      if (value === 'deep') {
        return true
      }
      if (value === '' || value === 'true') {
        return element === event.target
      }
    }
    return false
  }

  // Where the second press of a double click happened.
  let doubleClickX
  let doubleClickY

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !isDragRegion(event)) {
      return
    }
    if (event.detail === 1) {
      event.preventDefault()
      event.stopImmediatePropagation()
      window.__SHELL_INTERNALS__.invoke('plugin:window|start_dragging')
    } else if (event.detail === 2) {
      doubleClickX = event.clientX
      doubleClickY = event.clientY
    }
  })

  document.addEventListener('mouseup', (event) => {
    if (
      event.button === 0 &&
      event.detail === 2 &&
      event.clientX === doubleClickX &&
      event.clientY === doubleClickY &&
      isDragRegion(event)
    ) {
      window.__SHELL_INTERNALS__.invoke('plugin:window|internal_toggle_maximize')
    }
  })
})()
