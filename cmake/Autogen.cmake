# By default each target's moc step waits until every library the target links is built, so the
# libraries compile one layer after another: after a change to a widely read header the compiler
# waits at each layer for its slowest file. moc reads only our own headers, none of which is
# generated, so it needs nothing of the libraries below, and every layer can compile at once.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
