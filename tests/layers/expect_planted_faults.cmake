# Runs the layer check on the small tree in planted/ and passes only when it fails with
# exactly the planted faults, one line each: the upward includes in every include form, and
# the storage headers seen outside storage that name SQLite types, directly or through a
# storage header of their own.
#
#   cmake -DCHECK=<check_layers.cmake> -DQT_WIDGETS_DIR=<QtWidgets headers> -P expect_planted_faults.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_CURRENT_LIST_DIR}/planted -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}
          -P ${CHECK}
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _out)
if(_result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${_out}")
endif()
foreach(_form "\"graphic/shown.h\"" "<graphic/shown.h>" "\"../graphic/shown.h\"" "\"core/../graphic/shown.h\"")
  string(FIND "${_out}" "src/storage/planted.cpp: #include ${_form}: graphic is above storage" _at)
  if(_at LESS 0)
    message(FATAL_ERROR "the layer check missed #include ${_form}:\n${_out}")
  endif()
endforeach()
foreach(_line
    "src/storage/exposed_store.h: names an SQLite type (SQLite::Database) but is included outside storage (src/graphic/uses_stores.cpp)"
    "src/storage/forward_store.h: names an SQLite type (namespace SQLite {) but is included outside storage (src/graphic/uses_stores.cpp)"
    "src/storage/outer_store.h: names an SQLite type (#include <SQLiteCpp/Statement.h) through src/storage/inner_statement.h but is included outside storage (src/graphic/uses_stores.cpp)")
  string(FIND "${_out}" "${_line}" _at)
  if(_at LESS 0)
    message(FATAL_ERROR "the layer check missed a storage header that shows SQLite:\n${_line}\n${_out}")
  endif()
endforeach()
if(_out MATCHES "hidden_store.h")
  message(FATAL_ERROR "the layer check took a comment for an SQLite type:\n${_out}")
endif()
if(NOT _out MATCHES "layer check: 7 forbidden dependencies")
  message(FATAL_ERROR "the layer check reported other faults than the planted seven:\n${_out}")
endif()
message("layer check: every planted include was reported")
