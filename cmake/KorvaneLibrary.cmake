# korvane_batches(<target>)
# Compiles the target's .cpp files KORVANE_UNITY_BATCH at a time (0: all at once), each batch
# one unit that includes its files, in the order of their names. CMake's own UNITY_BUILD does
# the same but names each file by its absolute path, so a clone in another folder misses the
# ccache for every batch; these units name their files relative to the unit, which is the same
# in every clone whose build folder sits at the same place (build/).
# Call it in the folder that defines the target, after its sources are all added.
function(korvane_batches target)
  get_target_property(_sources ${target} SOURCES)
  set(_files)
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(_generated ${_source} GENERATED)
    if(_generated)
      continue()
    endif()
    get_filename_component(_source ${_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _files ${_source})
  endforeach()
  list(LENGTH _files _count)
  if(_count LESS 2)
    return()
  endif()
  set(_size ${KORVANE_UNITY_BATCH})
  if(_size LESS_EQUAL 0)
    set(_size ${_count})
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(_units)
  set(_index 0)
  set(_in_batch 0)
  set(_text "")
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _relative ${_dir} ${_file})
    string(APPEND _text "#include \"${_relative}\"\n")
    math(EXPR _in_batch "${_in_batch} + 1")
    if(_in_batch EQUAL _size)
      file(CONFIGURE OUTPUT ${_dir}/batch_${_index}.cpp CONTENT "${_text}" @ONLY)
      list(APPEND _units ${_dir}/batch_${_index}.cpp)
      math(EXPR _index "${_index} + 1")
      set(_in_batch 0)
      set(_text "")
    endif()
  endforeach()
  if(_in_batch GREATER 0)
    file(CONFIGURE OUTPUT ${_dir}/batch_${_index}.cpp CONTENT "${_text}" @ONLY)
    list(APPEND _units ${_dir}/batch_${_index}.cpp)
  endif()
  set_source_files_properties(${_files} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${_units})
  # GCC takes an included .cpp for a header and then warns of every class of ours with a member
  # of a file-local type, which is right in a .cpp of its own.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_source_files_properties(${_units} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
  # A batch hides a file that leans on an include of the file before it. scripts/check_files_alone
  # parses each file alone with the target's arguments, which are written here for it.
  set(_alone ${CMAKE_BINARY_DIR}/files_alone)
  string(JOIN "\n" _list ${_files})
  file(CONFIGURE OUTPUT ${_alone}/${target}.files CONTENT "${_list}\n" @ONLY)
  set(_prop "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(_defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(_opts "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
  file(GENERATE OUTPUT ${_alone}/${target}.args CONTENT
"${CMAKE_CXX_COMPILER}
-std=c++${CMAKE_CXX_STANDARD}
-fPIC
-I${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include
-I$<JOIN:${_prop},\n-I>
-D$<JOIN:${_defs},\n-D>
$<JOIN:${_opts},\n>
")
endfunction()

# korvane_library(<folder> DEPS <targets...> [EXCLUDE <files...>] [NO_UNITY])
# One static library per src/ folder, named korvane_<folder>, built from every
# .cpp/.h in the folder. The include root is src/, so includes read "core/x.h".
# Its files compile in batches (KORVANE_UNITY_LIBRARIES) unless NO_UNITY is given.
function(korvane_library folder)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(_ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  add_library(korvane_${folder} STATIC ${_sources})
  target_include_directories(korvane_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(korvane_${folder} PUBLIC ${ARG_DEPS})
  target_compile_options(korvane_${folder} PRIVATE -Wall -Wextra)
  if(KORVANE_UNITY_LIBRARIES AND NOT ARG_NO_UNITY)
    korvane_batches(korvane_${folder})
  endif()
endfunction()

# korvane_tests(<folder> DEPS <targets...>)
# One GoogleTest binary per library, korvane_<folder>_tests, from tests/<folder>/*.cpp.
# The test entry point sets the offscreen platform and UTC itself; gtest_discover_tests would
# flatten a list-valued ENVIRONMENT property into the property pairs and lose the labels.
# The tests of the folders that link no Qt Widgets (KORVANE_NO_WIDGETS) link none either.
function(korvane_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    return()
  endif()
  add_executable(korvane_${folder}_tests ${_sources})
  if(folder IN_LIST KORVANE_NO_WIDGETS)
    target_link_libraries(korvane_${folder}_tests PRIVATE korvane_testmain_core korvane_testsupport ${ARG_DEPS})
  else()
    target_link_libraries(korvane_${folder}_tests PRIVATE korvane_testmain_widgets korvane_testsupport_widgets ${ARG_DEPS})
  endif()
  # The test bodies are assertions that run a few times each: optimising them fully costs about
  # a third of their compile time and saves nothing measurable, while the code under test keeps
  # the build type's optimisation in the libraries.
  target_compile_options(korvane_${folder}_tests PRIVATE -Wall -Wextra $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  target_include_directories(korvane_${folder}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(KORVANE_UNITY_TESTS)
    korvane_batches(korvane_${folder}_tests)
  endif()
  gtest_discover_tests(korvane_${folder}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${folder})
endfunction()
