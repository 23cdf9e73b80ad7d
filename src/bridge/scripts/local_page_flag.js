// Whether the document is one the shell trusts, settled once when it starts:
// a document keeps its origin for life, and the property is defined before
// any page script runs and cannot be redefined, so answers check a flag
// instead of reading the location on every evaluation. Where it is missing
// (no document script ran yet) the check fails.
Object.defineProperty(window, '__LOMIR_LOCAL_PAGE_FLAG__', { value: (__LOMIR_LOCAL_PAGE_TEST__) === true })
