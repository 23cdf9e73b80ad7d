# Writes every *.js file of DIR into OUT as a std::string_view constant named
# after the file (page-scripts/foo-bar.js -> embedded::foo_bar_js).
file(GLOB scripts ${DIR}/*.js)
list(SORT scripts)
set(body "// Generated from src/bridge/scripts; do not edit.\n#include \"bridge/embedded_scripts.hpp\"\n\nnamespace lomir::bridge::embedded {\n")
foreach(script ${scripts})
  get_filename_component(name ${script} NAME)
  string(MAKE_C_IDENTIFIER ${name} ident)
  file(READ ${script} text)
  string(APPEND body "extern const std::string_view ${ident} = R\"__lomir_js__(${text})__lomir_js__\";\n")
endforeach()
string(APPEND body "}\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
