# korvane_library(<folder> DEPS <targets...>)
# One static library per src/ folder, named korvane_<folder>, built from every
# .cpp/.h in the folder. The include root is src/, so includes read "core/x.h".
function(korvane_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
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
    set_target_properties(korvane_${folder}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
  endif()
  gtest_discover_tests(korvane_${folder}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${folder})
endfunction()
