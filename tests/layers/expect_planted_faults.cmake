# Runs the layer check on the small tree in planted/ and passes only when it fails with
# exactly the planted upward includes, one line each, in every include form.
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
if(NOT _out MATCHES "layer check: 4 forbidden dependencies")
  message(FATAL_ERROR "the layer check reported other faults than the planted four:\n${_out}")
endif()
message("layer check: every planted include was reported")
