// The start state of an algorithm database case: the solved puzzle, with the
// stickers that do not identify the case greyed out, and the inverse of the
// case's algorithm applied. The preview, the playback and the thumbnails all
// build it here, so they show one and the same state. Pure logic on the puzzle
// models; the tab resets its view and hands the view's model in.
#pragma once

#include "puzzle/nxn_cube_model.h"
#include "puzzle/rigid_puzzle_model.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::case_start {

inline constexpr const char* MASK_COLOR = "#333333";

// Every cube category that has a mask entry (all the cube categories of the tree).
std::span<const std::string_view> mask_categories();
// The categories whose mask reads the state after the inverse moves.
std::span<const std::string_view> post_reverse_mask_categories();
bool has_mask(std::string_view category);
bool masks_after_moves(std::string_view category);

// "pyraminx", "square1" and "skewb"; every other size key is an NxNxN cube.
bool is_special_size(std::string_view size_key);

// The cube order of a size key: 2 for "2x2", 4 for "4x4", 5 for "5x5+", 3 for
// every other key (special puzzles included).
int cube_order(std::string_view size_key);

// The inverse of a list of move texts. size_key picks the puzzle's reading of a
// half turn: a cube or Square-1 "X2" is its own inverse, but a Skewb corner
// turn has order three, so there "R2" (240 degrees) inverts to "R2'".
std::vector<std::string> reverse_moves(const std::vector<std::string>& moves, std::string_view size_key = "");

// The move tokens of a Square-1 algorithm text; a turn with both amounts
// non-zero is split into its top and bottom turns.
std::vector<std::string> parse_square1_moves(std::string_view text);

// The four Sarah-notation moves of the Skewb shorthands S (sledgehammer) and H
// (hedgeslammer) and their inverses; any other move alone, as given.
std::vector<std::string> expand_skewb_shorthand(const std::string& move);

// The notation the moves of a size key are written in: "sarah" for "skewb",
// absent for the others.
RigidPuzzleModel::NotationMode notation_mode(std::string_view size_key);

// Greys out (and for some categories repaints) the stickers of a cube model of
// size n that the category does not look at. colors is the face colour table
// the painted stickers take. "ep" is masked only on size "5x5+". Categories
// without an entry leave the model as it is.
void apply_category_mask(NxNCubeModel& model, int n, std::string_view category, std::string_view size_key,
                         const ColorMap& colors);

// Each blank-separated move of offset, in order; a move that fails is skipped.
void apply_orientation_offset(NxNCubeModel& model, std::string_view offset);

// Turns a freshly reset cube model into the start state of moves: the
// orientation offset, the mask before or after the inverse moves as the
// category asks, and the inverse moves, each failing move skipped.
void apply_cube_start_state(NxNCubeModel& model, std::string_view moves, std::string_view category,
                            std::string_view size_key, std::string_view orientation_offset, const ColorMap& colors);

// The same for a freshly reset special-puzzle model: Square-1 texts are read
// as Square-1 tokens, Skewb shorthands expanded, and nothing is masked.
void apply_special_start_state(RigidPuzzleModel& model, std::string_view moves, std::string_view size_key);

}  // namespace korvane::case_start
