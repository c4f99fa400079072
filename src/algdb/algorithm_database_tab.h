#pragma once

#include "algdb/alg_browse_state.h"
#include "storage/algorithm_records.h"
#include "widgets/main_tab.h"

#include <vector>

class QLabel;
class QLineEdit;
class QSplitter;

namespace korvane {

class AlgCollectionBar;
class AlgDatabaseTreeWidget;
class AlgHistoryPane;
class AlgListEditor;
class AlgThumbnailGrid;
class AlgTopPage;
class CasePlaybackPanel;
class DatabaseManager;

// The algorithm database tab, built only when DATABASE_TAB_ENABLED is on. It
// lays out its panels and carries a selection from one to the others: the
// search field and the tree on the left, the case preview with its playback
// (or the top page) in the centre, the collection row, the algorithm list and
// the move history on the right, the case thumbnails along the bottom.
class AlgorithmDatabaseTab : public MainTab {
    Q_OBJECT
public:
    // db_replay is the algorithm storage handle.
    explicit AlgorithmDatabaseTab(DatabaseManager* db_replay, QWidget* parent = nullptr);

    QLineEdit* input_search() const { return _input_search; }
    AlgDatabaseTreeWidget* tree() const { return _tree; }
    QLabel* lbl_phase_desc() const { return _lbl_phase_desc; }
    // The selection, the current collection and the records read, which the
    // panels share.
    AlgBrowseState& browse_state() { return _state; }
    const AlgBrowseState& browse_state() const { return _state; }

    // MainTab
    // Styles the phase label; the guide and the thumbnails are made again in the colours
    // of the theme's side.
    void apply_theme(const Theme& theme) override;
    // Clears the thumbnail cache, reads the playback settings again and shows
    // the current case again (or the current category when no case is current).
    void refresh_from_settings() override;
    // The tab keeps the language it was built in until the next start.
    void update_language() override {}
    void tab_shown() override {}

    // The tree's selections, also made by a thumbnail press and the settings refresh.
    void _on_category_selected(const QString& size, const QString& method, const QString& category);
    void _on_pattern_selected(const QString& size, const QString& method, const QString& category,
                              const QString& pattern);
    void _show_top_page();
    // After an edit: reloads the category and refreshes the table, the pattern
    // nodes and the thumbnails; the preview and the current pattern stay.
    void _reload_current_view();

private:
    // Seeds the collection "default" with the built-in records of every
    // category that has no row there yet, in one bulk insert. Store failures
    // reach the caller.
    void _ensure_default_data();
    void _init_ui();
    QWidget* _build_left_pane();
    QWidget* _build_centre_pane();
    QWidget* _build_right_pane();
    void _on_search_text_changed(const QString& text);
    // Hides the top page and shows the case view's label and buttons.
    void _show_case_view();
    // A category is shown (not the top page), so the record buttons have something to act on.
    bool _category_shown() const;
    // Loads the category, telling the user when the store fails; false then,
    // and nothing has changed.
    bool _try_load_category_data();
    void _load_thumbnails();
    // Shows what the category of the current puzzle is for, or hides the label
    // when the table has nothing for it.
    void _update_phase_description(const QString& category);
    void _on_alg_clicked(int row);
    void _on_alg_double_clicked(int row);
    void _on_algdb_splitter_moved();
    void _restore_splitter_positions();
    // The animation speed and the orientation offset, read from the settings.
    void _load_algdb_settings();

    AlgBrowseState _state;
    QSplitter* _outer_splitter = nullptr;
    QSplitter* _main_splitter = nullptr;
    QSplitter* _right_splitter = nullptr;
    QLineEdit* _input_search = nullptr;
    AlgDatabaseTreeWidget* _tree = nullptr;
    CasePlaybackPanel* _playback = nullptr;
    QLabel* _lbl_phase_desc = nullptr;
    AlgTopPage* _top_page = nullptr;
    AlgCollectionBar* _collections = nullptr;
    AlgListEditor* _list = nullptr;
    AlgHistoryPane* _history = nullptr;
    AlgThumbnailGrid* _thumbnails = nullptr;
};

}  // namespace korvane
