// The built-in algorithm set that seeds the collection "default": 32 fixed
// lists, read from a compiled-in table (builtin_algorithms.tsv, written by
// the generator in generator/). The lists' order is the order of the store's ids.
#pragma once

#include "storage/algorithm_records.h"

#include <string_view>
#include <vector>

namespace korvane {

// A new list on every call, without colours; sort orders count from 1 within
// each list. Empty when the compiled-in table is missing (a build fault).
std::vector<AlgCollectionRecord> builtin_algorithms();

// Reads the table text: a list starts with a line "@<TAB>size<TAB>method<TAB>category",
// and each following line "name<TAB>moves<TAB>note" is one record of it. Lines
// that fit neither form are skipped.
std::vector<AlgCollectionRecord> parse_builtin_algorithms(std::string_view text);

}  // namespace korvane
