#pragma once

#include "puzzle/rigid_puzzle_model.h"
#include "storage/algorithm_records.h"
#include "widgets/main_tab.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidgetItem;

namespace korvane {

class AlgDatabaseTreeWidget;
class Cube3DCanvas;
class DatabaseManager;
class NxNCubeModel;
class Puzzle3DCanvas;
class PuzzleView;

// The algorithm database tab, built only when DATABASE_TAB_ENABLED is on.
class AlgorithmDatabaseTab : public MainTab {
    Q_OBJECT
public:
    // db_replay is the algorithm storage handle.
    explicit AlgorithmDatabaseTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    QLineEdit* input_search() const { return _input_search; }
    AlgDatabaseTreeWidget* tree() const { return _tree; }
    QLabel* lbl_phase_desc() const { return _lbl_phase_desc; }

    // MainTab
    // Styles the phase label.
    void apply_theme(const Theme& theme) override;
    void refresh_from_settings() override;
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    void tab_shown() override {}

    // Shows the children of node whose text holds search (already trimmed and in
    // lower case), and the nodes above them; hides the others. A node that
    // matches does not reveal children that do not. Returns whether any child
    // of node is shown.
    static bool _filter_tree_item(QTreeWidgetItem* node, const QString& search);

    // The automatic colour runs of a moves text, in the dark or light colours
    // as the settings say.
    MoveColorRuns _auto_color_moves(const std::string& moves) const;
    // Opens the colour dialog on record, window-modal, starting from its own
    // runs or, when it has none, the automatic ones. After OK the new runs
    // replace the stored ones (the colours alone); Cancel keeps them. A
    // record without moves opens nothing.
    void _edit_colors_of(const AlgRecord& record);

    // The built-in set, a new list on every call.
    static std::vector<AlgCollectionRecord> _get_default_algorithms();
    // Seeds the collection "default" with the built-in records of every
    // category that has no row there yet, in one bulk insert. Store failures
    // reach the caller.
    void _ensure_default_data();

    // ---- Case start states ---------------------------------------------
    // The cube order of a size key: 2 for "2x2", 4 for "4x4", 5 for "5x5+",
    // 3 for every other key (special puzzles included).
    static int _get_cube_n(const QString& size_key);
    int _get_cube_n() const { return _get_cube_n(_current_size); }
    // Shows the start state of alg (the solved puzzle, masked by the category
    // on cubes, with the inverse of its moves applied) in the preview of the
    // current size. Callers finish any running move animation first.
    void _set_cube_to_start_state(const AlgRecord& alg);
    // Masks model (of size n) as the current category asks.
    void _apply_category_mask(NxNCubeModel& model, int n) const;
    // Applies the orientation offset to the cube view's model while the
    // current size is a cube; moves that fail are skipped.
    void _apply_orientation_offset();
    // The inverse of a move list, read as moves of the current size.
    std::vector<std::string> _reverse_moves(const std::vector<std::string>& moves) const;
    static std::vector<std::string> _parse_square1_moves(const std::string& text);
    static std::vector<std::string> _expand_skewb_shorthand(const std::string& move);
    RigidPuzzleModel::NotationMode _get_algdb_notation_mode() const;
    // puzzle_canvas while the size is special and that view is visible (so
    // never while the tab is hidden), canvas otherwise.
    PuzzleView* _get_algdb_active_canvas() const;

    // The selection the start state reads; the tree and the table set it.
    void _set_selection(const QString& size, const QString& method, const QString& category);

    DatabaseManager* db_replay = nullptr;
    Cube3DCanvas* canvas = nullptr;
    Puzzle3DCanvas* puzzle_canvas = nullptr;
    // The orientation-offset move text of the playback settings.
    std::string _algdb_orientation_offset;

private:
    void _init_ui();
    void _on_search_text_changed(const QString& text);
    void _on_category_selected(const QString& size, const QString& method, const QString& category);
    void _on_pattern_selected(const QString& size, const QString& method, const QString& category,
                              const QString& pattern);
    void _show_top_page();
    // Shows what the category of the current puzzle is for, or hides the label
    // when the table has nothing for it.
    void _update_phase_description(const QString& category);
    void _store_colors(const AlgRecord& record, const MoveColorRuns& runs);

    QString _current_size;
    QString _current_method;
    QString _current_category;
    QString _current_pattern;

    QLineEdit* _input_search = nullptr;
    AlgDatabaseTreeWidget* _tree = nullptr;
    QLabel* _lbl_phase_desc = nullptr;
};

}  // namespace korvane
