#pragma once

#include "storage/algorithm_records.h"
#include "widgets/main_tab.h"

#include <string>

class QLabel;
class QLineEdit;
class QTreeWidgetItem;

namespace korvane {

class AlgDatabaseTreeWidget;
class DatabaseManager;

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

    DatabaseManager* db_replay = nullptr;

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
