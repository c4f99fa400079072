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

# A library that nothing of a binary calls is not loaded when the binary starts: the program
# links Qt Multimedia only through the timer folder's audio capture, which it never uses, and
# that library alone brings Qt Network, PulseAudio and Kerberos into every start.
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,--as-needed KORVANE_HAS_AS_NEEDED)
if(KORVANE_HAS_AS_NEEDED)
  add_link_options(-Wl,--as-needed)
endif()
