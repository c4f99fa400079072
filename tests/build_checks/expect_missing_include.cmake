# Runs scripts/check_files_alone on the planted files as one batched target and expects it to
# name the file that leans on another's include, and only that one; a second run after the
# fault is mended parses only that file again, and a third parses nothing.
#
#   cmake -DCHECK=<script> -DCOMPILER=<c++> -DWORK=<scratch folder> -DPLANTED=<folder> -P expect_missing_include.cmake

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src)
foreach(_name batch_first leans_on_the_first whole)
  file(COPY_FILE ${PLANTED}/${_name}.cpp ${WORK}/src/${_name}.cpp)
endforeach()
file(WRITE ${WORK}/planted.args "${COMPILER}\n-std=c++20\n-I\n-D\n-Wall\n")
file(WRITE ${WORK}/planted.files "${WORK}/src/batch_first.cpp\n${WORK}/src/leans_on_the_first.cpp\n${WORK}/src/whole.cpp\n")

function(run_check out_var code_var)
  execute_process(COMMAND ${CHECK} ${WORK} RESULT_VARIABLE _code OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
  set(${code_var} ${_code} PARENT_SCOPE)
endfunction()

run_check(_out _code)
if(_code EQUAL 0)
  message(FATAL_ERROR "the check passed a file that does not include <vector>:\n${_out}")
endif()
if(NOT _out MATCHES "FAIL [^\n]*leans_on_the_first\\.cpp")
  message(FATAL_ERROR "the check did not name leans_on_the_first.cpp:\n${_out}")
endif()
if(_out MATCHES "FAIL [^\n]*(batch_first|whole)\\.cpp")
  message(FATAL_ERROR "the check failed a file that compiles alone:\n${_out}")
endif()

# Mended: only the mended file is parsed again.
file(READ ${WORK}/src/leans_on_the_first.cpp _text)
file(WRITE ${WORK}/src/leans_on_the_first.cpp "#include <vector>\n${_text}")
run_check(_out _code)
if(NOT _code EQUAL 0)
  message(FATAL_ERROR "the mended file still fails:\n${_out}")
endif()
if(NOT _out MATCHES "3 files: 2 unchanged since they passed, 1 parsed now")
  message(FATAL_ERROR "the second run did not take the passed files from their stamps:\n${_out}")
endif()

# Nothing changed: nothing is parsed, and the run passes.
run_check(_out _code)
if(NOT _code EQUAL 0 OR NOT _out MATCHES "3 files: 3 unchanged since they passed, 0 parsed now")
  message(FATAL_ERROR "a run with nothing to parse did not pass quietly:\n${_out}")
endif()
