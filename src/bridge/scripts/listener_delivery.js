// Hands one event to the listeners of this page the shell chose, by id; the
// event name follows the shell's name rule, so it is safe between single quotes.
;(function () {
  const fn = window.__internal_unstable_listeners_function_id__
  fn && fn({event: '__LOMIR_EVENT__', payload: __LOMIR_PAYLOAD__}, [__LOMIR_IDS__])
})()
