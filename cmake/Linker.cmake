# mold links the test binaries several times faster than GNU ld; scripts/setup installs it.
# Without it the default linker is used.
find_program(KORVANE_MOLD mold)
if(KORVANE_MOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold KORVANE_HAS_MOLD_FLAG)
  if(KORVANE_HAS_MOLD_FLAG)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
