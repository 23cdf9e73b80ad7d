// Path constants of the host system.
Object.defineProperty(window.__SHELL_INTERNALS__.plugins, 'path', {
  value: { sep: __LOMIR_PATH_SEP__, delimiter: __LOMIR_PATH_DELIMITER__ }
})
