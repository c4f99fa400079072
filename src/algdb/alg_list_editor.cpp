/*
 * Builds the algorithm table with its six buttons and carries out the edits they ask for. An edit
 * turns the current table row into a position in the category cache, asks for input where it needs
 * some, and then writes to the store or to the cache itself. Rows are resolved against the browse
 * state and not against the records last passed to show_records, so the table has to be refilled
 * whenever that state changes. Most changes end in records_changed and leave the refill to its
 * receiver; a colour change without a store redraws the table here instead.
 */
#include "algdb/alg_list_editor.h"

#include "algdb/alg_browse_state.h"
#include "algdb/alg_color_delegate.h"
#include "algdb/alg_color_edit_dialog.h"
#include "algdb/alg_list_editing.h"
#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "storage/algorithm_store.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korvane {

AlgListEditor::AlgListEditor(AlgBrowseState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("alg_list_editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Two rows of three: one row of six is wider than the pane at the usual window sizes.
    auto* button_row = new QGridLayout;
    QPushButton* add = _add_button("btn_add_alg", QStringLiteral("+ ") + korvane::tr("db_add_alg"), QString());
    QPushButton* edit = _add_button("btn_edit_alg", QStringLiteral("✏ ") + korvane::tr("db_edit_alg"), QString());
    QPushButton* del = _add_button("btn_del_alg", QStringLiteral("🗑 ") + korvane::tr("db_delete_alg"), QString());
    QPushButton* color =
        _add_button("btn_color_alg", QStringLiteral("🎨 Color"), QStringLiteral("手順内の一手ごとの文字色を変更"));
    QPushButton* up = _add_button("btn_move_up", QStringLiteral("⬆ Up"), QStringLiteral("選択した手順を上に移動"));
    QPushButton* down =
        _add_button("btn_move_down", QStringLiteral("⬇ Down"), QStringLiteral("選択した手順を下に移動"));
    // The grid follows the order of the _add_button calls: index 4, Up, lands in row 1, column 1.
    // Creating the buttons in another order moves them.
    for (int i = 0; i < static_cast<int>(_buttons.size()); ++i)
        button_row->addWidget(_buttons[static_cast<std::size_t>(i)], i / 3, i % 3);
    layout->addLayout(button_row);

    _table = new QTableWidget(0, 4, this);
    _table->setObjectName(QStringLiteral("alg_table"));
    _table->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Algorithm"), QStringLiteral("Note")});
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    _table->horizontalHeader()->setStretchLastSection(true);
    // The "#" column numbers the rows already.
    _table->verticalHeader()->hide();
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place; a text typed into one would reach neither the store nor the
    // cache.
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    // Only column 2 gets the delegate, since its items are the ones that carry colour runs under
    // ALG_COLOR_RUNS_ROLE.
    _table->setItemDelegateForColumn(2, new AlgColorDelegate(_table));
    layout->addWidget(_table, 1);

    connect(_table, &QTableWidget::cellClicked, this, [this](int row, int) { emit row_clicked(row); });
    connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit row_double_clicked(row); });
    connect(add, &QPushButton::clicked, this, &AlgListEditor::add_algorithm);
    connect(edit, &QPushButton::clicked, this, &AlgListEditor::edit_algorithm);
    connect(del, &QPushButton::clicked, this, &AlgListEditor::delete_algorithm);
    connect(color, &QPushButton::clicked, this, &AlgListEditor::edit_colors);
    connect(up, &QPushButton::clicked, this, &AlgListEditor::move_up);
    connect(down, &QPushButton::clicked, this, &AlgListEditor::move_down);
}

// Each button is a child of this widget, which deletes it; _buttons only points to the buttons,
// for the layout and for set_editing_enabled.
QPushButton* AlgListEditor::_add_button(const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    if (!tip.isEmpty()) button->setToolTip(tip);
    _buttons.push_back(button);
    return button;
}

void AlgListEditor::set_editing_enabled(bool enabled) {
    // The flag is kept besides the buttons' own state because add_algorithm can be called
    // directly; it tests the flag through _category_shown.
    _editing_enabled = enabled;
    for (QPushButton* b : _buttons) b->setEnabled(enabled);
}

void AlgListEditor::show_records(const std::vector<AlgRecord>& records) {
    // Going through zero rows throws away the old items and the current row with them, so whoever
    // wants a row selected after a refill must set it again.
    _table->setRowCount(0);
    _table->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        const AlgRecord& r = records[static_cast<std::size_t>(row)];
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        // The table takes ownership of every item given to setItem, and the refill above deletes
        // them.
        _table->setItem(row, 0, number);
        _table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.name)));
        auto* moves = new QTableWidgetItem(QString::fromStdString(r.moves));
        moves->setData(ALG_COLOR_RUNS_ROLE, move_color_runs_to_variant(r.colors));
        _table->setItem(row, 2, moves);
        _table->setItem(row, 3, new QTableWidgetItem(QString::fromStdString(r.note)));
    }
}

std::optional<AlgRecord> AlgListEditor::current_record() const {
    // The row is -1 when nothing is current. The result is a copy, so it stays usable after the
    // state is reloaded.
    const int row = _table->currentRow();
    const std::vector<AlgRecord> shown = _state.shown_records();
    if (row >= 0 && row < static_cast<int>(shown.size())) return shown[static_cast<std::size_t>(row)];
    return std::nullopt;
}

// A category is shown (not the top page), so the buttons have something to act on.
bool AlgListEditor::_category_shown() const { return !_state.category().isEmpty() && _editing_enabled; }

void AlgListEditor::move_up() { _move_current_row(-1); }

void AlgListEditor::move_down() { _move_current_row(+1); }

void AlgListEditor::_move_current_row(int step) {
    const int row = _table->currentRow();
    // Without a current row, row is -1 and neighbour_row gives nothing, so the move does nothing.
    const std::optional<int> other = alg_edit::neighbour_row(row, _table->rowCount(), step);
    // The row is selected last because _swap_rows emits records_changed before it returns: a
    // directly connected receiver has refilled the table by then, and a selection made earlier
    // would be lost. After a failed swap the current row stays.
    if (other && _swap_rows(row, *other)) _table->setCurrentCell(*other, 0);
}

MoveColorRuns AlgListEditor::auto_colors(const std::string& moves) const {
    // The setting is read at each call, so a later change of dark_mode shows in the next runs.
    return auto_color_moves(moves, SettingsManager::instance().dark_mode);
}

void AlgListEditor::edit_colors_of(const AlgRecord& record) {
    if (split_moves(record.moves).empty()) return;
    const MoveColorRuns start = record.colors.empty() ? auto_colors(record.moves) : record.colors;
    auto* dialog = new AlgColorEditDialog(QString::fromStdString(record.moves), start,
                                          SettingsManager::instance().dark_mode, this);
    // finished comes after OK and Cancel alike. deleteLater waits for the event loop, so the
    // accepted handler below can still read the dialog's colours whichever of the two signals
    // comes first.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // The record is copied: the list it came from may be reloaded while the dialog is open.
    connect(dialog, &QDialog::accepted, this, [this, dialog, record] { _store_colors(record, dialog->get_colors()); });
    // open() returns at once, which is why the dialog lives on the heap and the result arrives
    // through the signal.
    dialog->open();
}

void AlgListEditor::_store_colors(const AlgRecord& record, const MoveColorRuns& runs) {
    if (!_state.store()) {
        // Without a store the category cache holds the records.
        auto& list = _state.cache_of_current_category();
        // The record is looked up by value, as no position was kept. If it was changed or removed
        // while the dialog was open, it is not found and the new colours are dropped; of two equal
        // records the first gets them.
        const auto it = std::find(list.begin(), list.end(), record);
        if (it == list.end()) return;
        it->colors = runs;
        show_records(_state.shown_records());
        return;
    }
    // Without an id the store has nothing to address the record by.
    if (!record.id) return;
    try {
        // The arguments stand in the order id, name, moves, colours, note, as in edit_algorithm.
        // Giving the colours alone keeps this from writing back texts that were copied before the
        // dialog opened.
        _state.store()->alg_update(*record.id, std::nullopt, std::nullopt, runs, std::nullopt);
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to save the move colors: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    emit records_changed();
}

std::optional<std::size_t> AlgListEditor::_selected_cache_index() const {
    const std::vector<AlgRecord>* cached = _state.cached_category();
    if (!cached) return std::nullopt;
    // The filter hides records, so a table row is not a cache position: for names A, B, A and
    // pattern A the shown positions are 0 and 2, and row 1 means position 2. The result holds only
    // until the cache changes.
    const std::vector<std::size_t> shown = alg_edit::shown_indexes(*cached, _state.pattern().toStdString());
    const int row = _table->currentRow();
    if (row < 0 || row >= static_cast<int>(shown.size())) return std::nullopt;
    return shown[static_cast<std::size_t>(row)];
}

std::optional<std::array<std::string, 3>> AlgListEditor::_ask_record_fields(const QString& title,
                                                                                     const AlgRecord& start,
                                                                                     bool add) {
    // The order of the fields is the order of the returned array, which callers unpack as name,
    // moves, note. Changing one means changing the other.
    const std::vector<PromptField> fields = {
        {QStringLiteral("Name / 名前:"), QString::fromStdString(start.name), QString()},
        {QStringLiteral("Moves / 手順:"), QString::fromStdString(start.moves),
         add ? QStringLiteral("e.g. R U R' U'") : QString()},
        {QStringLiteral("Note / メモ:"), QString::fromStdString(start.note), QString()},
    };
    const std::optional<QStringList> texts = prompts().get_form_texts(this, title, fields, 400);
    // Three texts are indexed below, so a result of another size is treated like a cancelled
    // dialog.
    if (!texts || texts->size() != 3) return std::nullopt;
    return std::array<std::string, 3>{(*texts)[0].trimmed().toStdString(), (*texts)[1].trimmed().toStdString(),
                                      (*texts)[2].trimmed().toStdString()};
}

void AlgListEditor::_report_edit_failure(const std::exception& e) {
    console_line(std::string("[AlgDB] Saving an algorithm failed: ") + e.what());
    // The exception is passed by reference and keeps its real type, so the cast can pick out the
    // key conflict; for any other exception it gives null and the general message follows.
    if (dynamic_cast<const AlgKeyConflict*>(&e)) {
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("This category already holds an algorithm with the same name and moves."));
        return;
    }
    prompts().warning(this, QStringLiteral("Error"),
                      QStringLiteral("Failed to save the algorithm: %1").arg(QString::fromUtf8(e.what())));
}

void AlgListEditor::add_algorithm() {
    if (!_category_shown()) return;
    AlgRecord start;
    // Starting from the pattern keeps the new record among the shown ones unless the name is
    // changed. An empty pattern leaves the name blank.
    start.name = _state.pattern().toStdString();
    const auto fields = _ask_record_fields(korvane::tr("db_add_alg"), start, true);
    if (!fields) return;
    const auto& [name, moves, note] = *fields;
    // The texts are already trimmed, so a name or moves text of blanks alone counts as empty and
    // nothing is added.
    if (name.empty() || moves.empty()) return;
    if (_state.store()) {
        try {
            _state.store()->alg_add(_state.size().toStdString(), _state.method().toStdString(),
                               _state.category().toStdString(), name, moves, std::nullopt, note,
                               _state.collection().toStdString());
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        AlgRecord added;
        added.name = name;
        added.moves = moves;
        added.note = note;
        // The new record goes to the end of the cache, and so becomes the last one shown.
        _state.cache_of_current_category().push_back(std::move(added));
    }
    emit records_changed();
}

void AlgListEditor::edit_algorithm() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    // This has to be a copy: it fills the dialog, and afterwards it is what the cache entry is
    // compared with to see whether it is still the same record.
    const AlgRecord record = _state.cache_of_current_category()[*index];
    const auto fields = _ask_record_fields(korvane::tr("db_edit_alg"), record, false);
    if (!fields) return;
    const auto& [name, moves, note] = *fields;
    // Moves are required here, while an empty name is accepted.
    if (moves.empty()) return;
    // Both conditions are needed to write to the store; a record without an id is changed in the
    // cache even when there is a store.
    if (_state.store() && record.id) {
        try {
            // New moves, or only a new note: the stored colours no longer belong to them.
            _state.store()->alg_update(*record.id, name, moves, MoveColorRuns{}, note);
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        // The cache may have been reloaded while the dialog was open.
        std::vector<AlgRecord>& list = _state.cache_of_current_category();
        // The size is tested first because a reloaded cache may be shorter, which would put the
        // index past its end. The comparison then catches another record standing at the same
        // position.
        if (*index >= list.size() || list[*index] != record) return;
        AlgRecord& r = list[*index];
        r.name = name;
        r.moves = moves;
        r.note = note;
        // With no runs left, edit_colors_of starts from the automatic colours of the new moves.
        r.colors.clear();
    }
    emit records_changed();
}

void AlgListEditor::delete_algorithm() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    // No dialog runs between finding the index and using it, so the index still fits the list and
    // needs no second check as in edit_algorithm.
    std::vector<AlgRecord>& list = _state.cache_of_current_category();
    if (_state.store() && list[*index].id) {
        try {
            // Only the store is changed here; the cached list is left for the receiver of
            // records_changed to refresh.
            _state.store()->alg_delete(*list[*index].id);
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    emit records_changed();
}

void AlgListEditor::edit_colors() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    edit_colors_of(_state.cache_of_current_category()[*index]);
}

bool AlgListEditor::_swap_rows(int row_a, int row_b) {
    const std::vector<AlgRecord>* cached = _state.cached_category();
    if (!cached) return false;
    const std::vector<std::size_t> shown = alg_edit::shown_indexes(*cached, _state.pattern().toStdString());
    const auto in_range = [&](int row) { return row >= 0 && row < static_cast<int>(shown.size()); };
    if (!in_range(row_a) || !in_range(row_b) || row_a == row_b) return false;
    // Neighbours in a filtered table can lie apart in the cache. With shown positions 0 and 2,
    // rows 0 and 1 give a = 0 and b = 2, and the hidden record at 1 keeps its place.
    const std::size_t a = shown[static_cast<std::size_t>(row_a)], b = shown[static_cast<std::size_t>(row_b)];
    if (_state.store()) {
        const std::optional<std::int64_t> id_a = (*cached)[a].id, id_b = (*cached)[b].id;
        if (!id_a || !id_b) return false;
        try {
            // The whole category is tested, not just the shown rows, since a hidden record may
            // share a number. Orders 10, 20, 30 allow the plain exchange; 1, 1, 2 need the
            // renumbering.
            if (alg_edit::sort_orders_distinct(*cached)) {
                _state.store()->alg_swap_sort_order(*id_a, *id_b);
            } else {
                std::vector<std::pair<std::int64_t, std::int64_t>> orders;
                for (const alg_edit::SortOrderChange& c : alg_edit::renumbered_with_swap(*cached, *id_a, *id_b))
                    orders.emplace_back(c.id, c.sort_order);
                // All changed numbers go in one call, and a and b already stand in each other's
                // places in them, so no separate exchange follows.
                _state.store()->algorithms().alg_set_sort_orders(orders);
            }
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return false;
        }
    } else {
        // Without a store the cache is the list, in the order it is shown.
        std::vector<AlgRecord>& list = _state.cache_of_current_category();
        // Whole records change places, with their names, moves, notes and colours.
        std::swap(list[a], list[b]);
    }
    emit records_changed();
    return true;
}

}  // namespace korvane
