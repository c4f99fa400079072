// What each category of the algorithm database is for: one short text per
// category key, shown above the case view when a category or case is picked.
#pragma once

#include <span>
#include <string_view>

namespace korvane {

// Each text is an English label (sometimes with a Japanese gloss after " / "),
// a colon, a blank and one or two Japanese sentences on what the step achieves.
struct AlgPhaseDescription {
    std::string_view key;
    std::string_view text;
};

// One entry per category key, plus "cp_sq1" and "ep_sq1" for Square-1's
// permutation steps, whose keys cp and ep are shared with the big cubes.
std::span<const AlgPhaseDescription> alg_phase_descriptions();

// The text stored under key, or an empty view when the table has none.
std::string_view alg_phase_description(std::string_view key);

// The text for a category of a puzzle. Square-1's cp and ep show the Square-1
// texts: the shared keys' own texts speak of centres and edge pairing, which
// that puzzle does not have. Its parity keeps the big-cube parity text.
std::string_view alg_phase_description(std::string_view size_key, std::string_view category_key);

}  // namespace korvane
