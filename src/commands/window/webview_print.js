// Printing goes through the shell (a plain assignment: the page may replace it).
window.print = function () {
  return window.__SHELL_INTERNALS__.invoke('plugin:webview|print')
}
