# ccache with a base directory at the repo root, so a clone in another folder hits the same
# cache. Depend mode takes the headers from the compiler's own dependency output instead of
# running the preprocessor once more on every miss, which a cold build would pay for each file.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
      CCACHE_NOHASHDIR=1
      CCACHE_DEPEND=1
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
