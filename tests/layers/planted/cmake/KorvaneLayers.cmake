# A small tree for the layer check's own test: three layers, storage in the middle.
set(KORVANE_LAYERS core storage graphic)
set(KORVANE_NO_WIDGETS core storage)
set(KORVANE_FOLDERS core storage graphic)
