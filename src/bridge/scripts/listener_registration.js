// Enters one listener in this page's table, under its event name and the id
// the shell gave it; the event name follows the shell's name rule, so it is
// safe between single quotes.
;(function () {
  const tableName = '__internal_unstable_listeners_object_id__'
  if (window[tableName] === void 0) {
    Object.defineProperty(window, tableName, { value: Object.create(null) })
  }
  const table = window[tableName]
  if (table['__LOMIR_EVENT__'] === void 0) {
    Object.defineProperty(table, '__LOMIR_EVENT__', { value: Object.create(null) })
  }
  const listener = {
    target: __LOMIR_TARGET__,
    handlerId: __LOMIR_HANDLER__
  }
  Object.defineProperty(table['__LOMIR_EVENT__'], '__LOMIR_ID__', { value: listener, configurable: true })
})()
