# Writes every file matching SCRIPTS (a glob of .js files) into OUT as a
# std::string_view constant of NAMESPACE named after the file
# (window_drag.js -> window_drag_js), and the header declaring them all to
# GENERATED/HEADER, so the files themselves are the one list of them.
file(GLOB scripts ${SCRIPTS})
list(SORT scripts)
set(note "// Generated from ${SCRIPTS}; do not edit.\n")
set(declarations "${note}#pragma once\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
set(body "${note}#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n")
foreach(script ${scripts})
  get_filename_component(name ${script} NAME)
  string(MAKE_C_IDENTIFIER ${name} ident)
  file(READ ${script} text)
  string(APPEND declarations "extern const std::string_view ${ident};\n")
  string(APPEND body "extern const std::string_view ${ident} = R\"__lomir_js__(${text})__lomir_js__\";\n")
endforeach()
string(APPEND declarations "}\n")
string(APPEND body "}\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(WRITE ${GENERATED}/${HEADER}.tmp "${declarations}")
file(COPY_FILE ${GENERATED}/${HEADER}.tmp ${GENERATED}/${HEADER} ONLY_IF_DIFFERENT)
