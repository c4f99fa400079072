# The layers of src/, lowest first. A folder includes and links only folders of lower
# layers; the folders of one layer (storage, puzzle and protocol) never include each other.
# widgets holds the widget helpers every tab shares; the folders in KORVANE_NO_WIDGETS
# include and link no Qt Widgets at all. server, the battle server program, sits on top so
# that its tests may drive the program's own network client. tests/layers checks both rules.
set(KORVANE_LAYERS core widgets "storage puzzle protocol" stats view3d timer graphic online tools algdb app server)
set(KORVANE_NO_WIDGETS core storage puzzle protocol server)

# Every folder, in layer order.
set(KORVANE_FOLDERS)
foreach(_layer IN LISTS KORVANE_LAYERS)
  separate_arguments(_members UNIX_COMMAND "${_layer}")
  list(APPEND KORVANE_FOLDERS ${_members})
endforeach()
