# Runs the build's window-record step on records the reader refuses and on
# one it accepts: a refused record ends the step with the reader's text and
# writes nothing for the program to embed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(cases
    "{\"width\": \"wide\"}|`width`: invalid type: string \"wide\", expected f64"
    "{\"minWidth\": 980, \"min-width\": 980}|duplicate field `minWidth`"
    "{\"windowClass\": \"x\"}|unknown field `windowClass`"
    "{\"title\": \"T\",}|syntax error at line 1 column 15")
set(n 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} record)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 expected)
  math(EXPR n "${n} + 1")
  file(WRITE ${WORK}/bad${n}.json "${record}")
  execute_process(COMMAND ${TOOL} ${WORK}/bad${n}.json ${WORK}/bad${n}.cpp RESULT_VARIABLE status
                  ERROR_VARIABLE error)
  if(status EQUAL 0 OR NOT error STREQUAL "${WORK}/bad${n}.json: ${expected}\n" OR EXISTS ${WORK}/bad${n}.cpp)
    message(FATAL_ERROR "${record}: status ${status}, said \"${error}\"; expected \"${expected}\"")
  endif()
endforeach()

file(WRITE ${WORK}/good.json "{\"title\": \"\\\"quoted\\\" \\\\ ·\"}")
execute_process(COMMAND ${TOOL} ${WORK}/good.json ${WORK}/good.cpp RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/good.cpp)
  message(FATAL_ERROR "an accepted record was not embedded: status ${status}, said \"${error}\"")
endif()
