#pragma once

#include "algdb/alg_thumbnail_geometry.h"
#include "algdb/case_playback.h"
#include "puzzle/rigid_puzzle_model.h"
#include "storage/algorithm_records.h"
#include "widgets/main_tab.h"

#include <QPixmap>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QScrollArea;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QTreeWidgetItem;
class QWidget;

namespace korvane {

class AlgDatabaseTreeWidget;
class AlgThumbnailWidget;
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

    // ---- Selection, table and caches ----------------------------------------
    // size/method/category of the current selection, the category cache's key.
    QString _get_alg_key() const;
    // Reads the current category (from the store, or the cache without one),
    // stores it under its key and recomputes the pattern names. A store
    // failure changes nothing and reaches the caller.
    void _load_category_data();
    void _fill_alg_table(const std::vector<AlgRecord>& records);
    void _load_pattern_algorithms(const QString& name);
    void _load_algorithms();
    // The shown records: the cached category filtered by the current pattern,
    // or all of it with no pattern current.
    std::vector<AlgRecord> _get_current_pattern_algs() const;
    // Shows the preview for a size key: the puzzle view for special puzzles
    // (reset, default angles), the cube view in the key's order otherwise.
    void _setup_canvas_for_category(const QString& size_key);
    // The record that playback starts from: the table's current row when it
    // indexes the shown records, else _replay_current_alg.
    std::optional<AlgRecord> _get_current_alg_for_replay() const;
    // After an edit: reloads the category and refreshes the table and the
    // pattern nodes; the preview and the current pattern stay.
    void _reload_current_view();
    void _on_category_selected(const QString& size, const QString& method, const QString& category);
    void _on_pattern_selected(const QString& size, const QString& method, const QString& category,
                              const QString& pattern);
    void _on_alg_clicked(int row);
    void _on_alg_double_clicked(int row);
    void _show_top_page();
    // Fills the top page's guide in the dark or light colours, on a ground of its own.
    void _show_top_guide(bool dark);
    // Refills the collection list ("default" first, then the store's names)
    // without emitting its change signal, and shows the current collection.
    void _refresh_collection_combo();
    // ---- Editing the list and the collections ------------------------------
    // The record buttons act on the current category of the current
    // collection: through the store when there is one (then the view is
    // reloaded), on the category cache otherwise. A store failure changes
    // nothing and is shown in a warning.
    void _on_add_algorithm();
    void _on_edit_algorithm();
    void _on_delete_algorithm();
    void _on_edit_colors();
    // Swap the current row with its neighbour and select that row without a
    // click (the preview stays on the record shown before).
    void _on_move_alg_up();
    void _on_move_alg_down();
    // Exchanges the places of shown rows a and b; whether they changed places.
    // Records sharing a sort order are renumbered first, so a swap is never
    // lost to the store's id order.
    bool _swap_alg_rows(int row_a, int row_b);
    void _on_collection_changed(const QString& text);
    void _on_export_collection();
    void _on_import_collection();
    void _on_delete_collection();
    // The position in the category cache of the record at the table's
    // current row, when that row is a shown record.
    std::optional<std::size_t> _selected_cache_index() const;

    void _on_algdb_splitter_moved();
    void _restore_splitter_positions();
    void _load_algdb_settings();

    QString current_size() const { return _current_size; }
    QString current_method() const { return _current_method; }
    QString current_category() const { return _current_category; }
    QString current_pattern() const { return _current_pattern; }
    const QStringList& pattern_names() const { return _pattern_names; }
    // The category cache of the current collection, by _get_alg_key.
    const std::map<QString, std::vector<AlgRecord>>& alg_data() const;

    // MainTab
    // Styles the phase label; the guide and the thumbnails are made again in the colours
    // of the theme's side.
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

    // ---- Thumbnails ------------------------------------------------------
    // Rebuilds the strip for the current category: one thumbnail per case
    // name (its first algorithm), max(6, width / 110) columns. Pictures come
    // from the cache or are drawn as their rows scroll into view.
    void _load_thumbnails();
    // Takes every thumbnail out of the strip and schedules it for deletion.
    void _clear_thumbnails();
    // A thumbnail of a cube case or of a special-puzzle case; with a cached
    // picture it shows that one, otherwise its picture is drawn later.
    AlgThumbnailWidget* _create_thumbnail_widget(const AlgRecord& alg, int index, int n, const QPixmap* cached);
    AlgThumbnailWidget* _create_text_thumbnail_widget(const AlgRecord& alg, int index, const QPixmap* cached);
    // The 90 x 80 isometric picture of a cube model.
    QPixmap _render_mini_cube_3d(const NxNCubeModel& model, int n) const;
    // The 90 x 70 picture of a special-puzzle case's start state, drawn by an
    // off-screen puzzle view; a named placeholder when that fails.
    QPixmap _render_special_puzzle_3d_thumbnail(const AlgRecord& alg) const;
    // Selects the strip's case at index, as a tree click on its node would.
    void _on_thumbnail_clicked(int index);
    // Drops the cached pictures of the current category.
    void _invalidate_thumb_cache_for_current();
    // Builds the thumbnails of the rows that the strip shows now.
    void _render_visible_thumbnails();
    // Builds the thumbnails of grid rows [first, last) not built yet, each
    // with its picture from the cache or drawn now.
    void _ensure_thumbnail_rows(int first, int last);
    // The strip's thumbnails by cell, null where a row is not built yet.
    const std::vector<AlgThumbnailWidget*>& thumbnails() const { return _thumb_widgets; }
    int thumbnail_rows() const { return static_cast<int>(_thumb_row_spacers.size()); }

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
    QString _current_collection = QStringLiteral("default");
    std::optional<AlgRecord> _replay_current_alg;
    double _algdb_anim_speed = 0.5;
    // The playback list (the moves of the shown record, one history row each)
    // and how many of them the preview has received since the start state.
    playback::MoveList _replay;
    const std::vector<std::string>& _replay_moves() const { return _replay.moves(); }
    int _replay_index() const { return static_cast<int>(_replay.index()); }
    // The move being animated on the preview (with the rest of a Skewb
    // shorthand queued behind it) and what runs once all of it is applied;
    // _algdb_finish_current_animation applies it at once and drops the callback.
    playback::MoveAnimation _algdb_anim;
    const std::optional<std::string>& _algdb_anim_pending_move() const { return _algdb_anim.pending_move(); }
    std::function<void()> _algdb_anim_callback;

    // ---- Playback ---------------------------------------------------------
    // Shows a record: the label, the start state and the history.
    void _show_record(const AlgRecord& record, const QString& label_name);
    // Fills the history rows ("1. R") and the playback list from the record's
    // moves, read as moves of the current size, at index 0.
    void _populate_history_moves(const AlgRecord& record);
    // Empties both and forgets the algorithm being played.
    void _clear_history_moves();
    // Applies one move at once to the model of the current size, without a
    // redraw; a failing move throws to the caller.
    void _algdb_apply_move_to_model(const std::string& move);
    // Animates one move on the preview and applies it at the end, then calls
    // callback. With the preview hidden the move is applied at once (a Skewb
    // shorthand still animates).
    void _algdb_apply_move_animated(const std::string& move, std::function<void()> callback = {});
    // Ends a running animation at once with its move applied; the callback is dropped.
    void _algdb_finish_current_animation();
    // Whether a move is being animated now (playback ticks wait for it).
    bool _algdb_animating() const;
    void _on_algdb_anim_tick();
    void _on_replay_tick();
    void _on_replay_reset();
    void _on_replay_prev();
    void _on_replay_play();
    void _on_replay_next();
    void _on_replay_last();
    void _on_history_move_double_clicked(QListWidgetItem* item);

    QSplitter* algdb_outer_splitter = nullptr;
    QSplitter* algdb_main_splitter = nullptr;
    QSplitter* algdb_right_splitter = nullptr;
    QPushButton* btn_reset = nullptr;
    QPushButton* btn_prev = nullptr;
    QPushButton* btn_play = nullptr;
    QPushButton* btn_next = nullptr;
    QPushButton* btn_last = nullptr;
    QLabel* lbl_current_alg = nullptr;
    QWidget* top_page_widget = nullptr;
    QLabel* lbl_top_guide = nullptr;
    QComboBox* combo_collection = nullptr;
    QPushButton* btn_export_alg = nullptr;
    QPushButton* btn_import_alg = nullptr;
    QPushButton* btn_del_collection = nullptr;
    QPushButton* btn_add_alg = nullptr;
    QPushButton* btn_edit_alg = nullptr;
    QPushButton* btn_del_alg = nullptr;
    QPushButton* btn_color_alg = nullptr;
    QPushButton* btn_move_up = nullptr;
    QPushButton* btn_move_down = nullptr;
    QTableWidget* alg_table = nullptr;
    QListWidget* history_list = nullptr;
    QWidget* thumb_grid_widget = nullptr;
    QScrollArea* thumbnail_scroll = nullptr;
    QGridLayout* thumbnail_grid_layout = nullptr;
    std::map<ThumbCacheKey, QPixmap> _thumb_pixmap_cache;
    QTimer* _replay_timer = nullptr;
    QTimer* _algdb_anim_timer = nullptr;
    Cube3DCanvas* canvas = nullptr;
    Puzzle3DCanvas* puzzle_canvas = nullptr;
    // The orientation-offset move text of the playback settings.
    std::string _algdb_orientation_offset;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _init_ui();
    QWidget* _build_centre_pane();
    QWidget* _build_right_pane();
    QWidget* _build_thumbnail_strip();
    void _on_search_text_changed(const QString& text);
    // Hides the top page and shows the case view's label and buttons.
    void _show_case_view();
    // The start state of the algorithm being played (the one the playback
    // list was built from), or the solved preview when none is.
    void _show_replay_start_state();
    void _set_history_row(int row);
    void _stop_playback();
    // Loads the category, telling the user when the store fails; false then,
    // and nothing has changed.
    bool _try_load_category_data();
    // The distinct non-empty names of records, in first-seen order.
    static QStringList _names_of(const std::vector<AlgRecord>& records);
    // The current collection's cache entry of the current category, or null.
    const std::vector<AlgRecord>* _cached_category() const;
    // Shows what the category of the current puzzle is for, or hides the label
    // when the table has nothing for it.
    void _update_phase_description(const QString& category);
    void _store_colors(const AlgRecord& record, const MoveColorRuns& runs);
    // A category is shown (not the top page), so the record buttons have something to act on.
    bool _category_shown() const;
    // The name, moves and note of the record dialog, trimmed; nothing when cancelled.
    std::optional<std::array<std::string, 3>> _ask_record_fields(const QString& title, const AlgRecord& start,
                                                                 bool add);
    void _report_edit_failure(const std::exception& e);
    std::vector<AlgRecord>& _cache_of_current_category();
    QPixmap _render_mini_cube_picture(const NxNCubeModel& model, int n, bool dark) const;
    QPixmap _render_special_picture(const AlgRecord& alg, const std::string& puzzle_type, bool dark) const;
    void _draw_thumbnail_picture(AlgThumbnailWidget* thumb);

    QString _current_size;
    QString _current_method;
    QString _current_category;
    QString _current_pattern;
    // By collection, then by _get_alg_key: another collection's records of the
    // same category are never shown for the current one.
    std::map<QString, std::map<QString, std::vector<AlgRecord>>> _alg_data;
    QStringList _pattern_names;
    // The thumbnails on the strip, by case index, and the category and case
    // names they were built for: a click selects from these, even after a
    // case node of another category has become current.
    struct ThumbEntry {
        int index;  // in _thumb_names
        AlgRecord alg;  // the case's first algorithm
    };
    ThumbCacheKey _thumb_key_of(int index, const AlgRecord& alg) const;
    std::vector<ThumbEntry> _thumb_entries;
    std::vector<AlgThumbnailWidget*> _thumb_widgets;
    // One empty holder per grid row; null once the row's frames are built.
    std::vector<QWidget*> _thumb_row_spacers;
    int _thumb_columns = 6;
    QString _thumb_size, _thumb_method, _thumb_category;
    QStringList _thumb_names;

    QLineEdit* _input_search = nullptr;
    AlgDatabaseTreeWidget* _tree = nullptr;
    QLabel* _lbl_phase_desc = nullptr;
};

}  // namespace korvane
