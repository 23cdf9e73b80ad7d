// Facts about the window and web view that host this page.
Object.defineProperty(window.__SHELL_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __LOMIR_WINDOW_LABEL__ },
    currentWebview: { label: __LOMIR_WEBVIEW_LABEL__ }
  }
})
