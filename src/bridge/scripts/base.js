// Marks the page as hosted by the shell and creates the bridge object once.
Object.defineProperty(window, 'isShell', { value: true })
if (!window.__SHELL_INTERNALS__) {
  Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } })
}
