#pragma once

#include "algdb/move_colors.h"
#include "storage/algorithm_records.h"

#include <QWidget>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace korvane {

class AlgBrowseState;

// The algorithms of the current case in a table ("#", Name, Algorithm, Note)
// and the six buttons that change them: Add, Edit, Delete, Color, Up, Down.
// They act on the current category of the current collection: through the
// store when there is one, on the category cache otherwise. A store failure
// changes nothing and is shown in a warning; a change that succeeds is
// reported for the tab to reload its view.
class AlgListEditor : public QWidget {
    Q_OBJECT
public:
    explicit AlgListEditor(AlgBrowseState& state, QWidget* parent = nullptr);

    // Table row i is record i.
    void show_records(const std::vector<AlgRecord>& records);
    // The buttons work only while a category is shown (not the top page).
    void set_editing_enabled(bool enabled);
    // The shown record at the table's current row, when that row is one.
    std::optional<AlgRecord> current_record() const;

    void add_algorithm();
    void edit_algorithm();
    void delete_algorithm();
    void edit_colors();
    // Swap the current row with its neighbour and select that row without a
    // click (the preview stays on the record shown before).
    void move_up();
    void move_down();

    // The automatic colour runs of a moves text, in the dark or light colours
    // as the settings say.
    MoveColorRuns auto_colors(const std::string& moves) const;
    // Opens the colour dialog on record, window-modal, starting from its own
    // runs or, when it has none, the automatic ones. After OK the new runs
    // replace the stored ones (the colours alone); Cancel keeps them. A
    // record without moves opens nothing.
    void edit_colors_of(const AlgRecord& record);

signals:
    // Records of the current category were changed and stored.
    void records_changed();
    void row_clicked(int row);
    void row_double_clicked(int row);

private:
    QPushButton* _add_button(const char* name, const QString& text, const QString& tip);
    bool _category_shown() const;
    // The position in the category cache of the record at the current row.
    std::optional<std::size_t> _selected_cache_index() const;
    // Exchanges the places of shown rows a and b; whether they changed places.
    // Records sharing a sort order are renumbered first, so a swap is never
    // lost to the store's id order.
    bool _swap_rows(int row_a, int row_b);
    void _move_current_row(int step);
    // The name, moves and note of the record dialog, trimmed; nothing when cancelled.
    std::optional<std::array<std::string, 3>> _ask_record_fields(const QString& title, const AlgRecord& start,
                                                                 bool add);
    void _report_edit_failure(const std::exception& e);
    void _store_colors(const AlgRecord& record, const MoveColorRuns& runs);

    AlgBrowseState& _state;
    bool _editing_enabled = false;
    std::vector<QPushButton*> _buttons;
    QTableWidget* _table = nullptr;
};

}  // namespace korvane
