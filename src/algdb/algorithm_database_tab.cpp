#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_color_edit_dialog.h"
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_phase_descriptions.h"
#include "algdb/builtin_algorithms.h"
#include "algdb/case_start_state.h"
#include "algdb/move_colors.h"
#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "widgets/prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <map>
#include <tuple>

namespace korvane {

namespace {

void show_all(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setHidden(false);
        show_all(child);
    }
}

}  // namespace

AlgorithmDatabaseTab::AlgorithmDatabaseTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), db_replay(db) {
    if (db_replay) {
        // A store that cannot be seeded leaves the tab usable with what it holds.
        try {
            _ensure_default_data();
        } catch (const std::exception& e) {
            console_line(std::string("[AlgDB] Seeding the built-in algorithms failed: ") + e.what());
        }
    }
    _init_ui();
    _show_top_page();
}

std::vector<AlgCollectionRecord> AlgorithmDatabaseTab::_get_default_algorithms() { return builtin_algorithms(); }

void AlgorithmDatabaseTab::_ensure_default_data() {
    if (!db_replay) return;
    const std::vector<AlgCollectionRecord> builtin = _get_default_algorithms();
    if (builtin.empty()) return;
    // One count per category: a category decided once keeps that decision for
    // every later list that names it (5x5+ ep has two).
    std::map<std::tuple<std::string, std::string, std::string>, bool> seed;
    std::vector<AlgCollectionRecord> collected;
    for (const AlgCollectionRecord& r : builtin) {
        const auto key = std::make_tuple(r.cube_size, r.method, r.category);
        auto it = seed.find(key);
        if (it == seed.end())
            it = seed.emplace(key, db_replay->alg_count(r.cube_size, r.method, r.category, "default") == 0).first;
        if (it->second) collected.push_back(r);
    }
    if (!collected.empty()) db_replay->alg_bulk_insert(collected, "default");
}

void AlgorithmDatabaseTab::_init_ui() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    auto* left = new QVBoxLayout;
    _input_search = new QLineEdit(this);
    _input_search->setObjectName(QStringLiteral("input_search"));
    _input_search->setPlaceholderText(QStringLiteral("Search algorithms... / 手順を検索..."));
    _input_search->setFocusPolicy(Qt::ClickFocus);
    left->addWidget(_input_search);
    _tree = new AlgDatabaseTreeWidget(this);
    _tree->setObjectName(QStringLiteral("tree"));
    left->addWidget(_tree);
    layout->addLayout(left, 1);

    auto* centre = new QVBoxLayout;
    _lbl_phase_desc = new QLabel(this);
    _lbl_phase_desc->setObjectName(QStringLiteral("lbl_phase_desc"));
    _lbl_phase_desc->setTextFormat(Qt::PlainText);
    _lbl_phase_desc->setAlignment(Qt::AlignCenter);
    _lbl_phase_desc->setWordWrap(true);
    _lbl_phase_desc->hide();
    const SettingsManager& settings = SettingsManager::instance();
    canvas = new Cube3DCanvas(3, false, this);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->view_rot_x = settings.cube_3d_default_rot_x;
    canvas->view_rot_y = settings.cube_3d_default_rot_y;
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centre->addWidget(canvas, 1);
    puzzle_canvas = new Puzzle3DCanvas("skewb", false, this);
    puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
    puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
    puzzle_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    puzzle_canvas->hide();
    centre->addWidget(puzzle_canvas, 1);
    centre->addWidget(_lbl_phase_desc);
    layout->addLayout(centre, 3);

    connect(_input_search, &QLineEdit::textChanged, this, &AlgorithmDatabaseTab::_on_search_text_changed);
    connect(_tree, &AlgDatabaseTreeWidget::category_selected, this, &AlgorithmDatabaseTab::_on_category_selected);
    connect(_tree, &AlgDatabaseTreeWidget::pattern_selected, this, &AlgorithmDatabaseTab::_on_pattern_selected);
    connect(_tree, &AlgDatabaseTreeWidget::top_page_selected, this, &AlgorithmDatabaseTab::_show_top_page);
}

void AlgorithmDatabaseTab::apply_theme(const Theme& theme) {
    const QString dim = theme.kind == ThemeKind::COLORED ? theme.color("dim_text")
                        : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#666")
                                                         : QStringLiteral("#AAA");
    const QString border = theme.kind == ThemeKind::COLORED ? theme.color("border")
                           : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#CCC")
                                                            : QStringLiteral("#555");
    _lbl_phase_desc->setStyleSheet(
        QStringLiteral("font-size: 11px; color: %1; padding: 2px 8px; border: 1px solid %2; border-radius: 4px;"
                       " margin: 2px 20px;")
            .arg(dim, border));
}

void AlgorithmDatabaseTab::refresh_from_settings() {}

void AlgorithmDatabaseTab::_on_search_text_changed(const QString& text) {
    const QString search = text.trimmed().toLower();
    QTreeWidgetItem* root = _tree->invisibleRootItem();
    if (search.isEmpty())
        show_all(root);
    else
        _filter_tree_item(root, search);
}

bool AlgorithmDatabaseTab::_filter_tree_item(QTreeWidgetItem* node, const QString& search) {
    bool any_shown = false;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const bool child_has_shown = _filter_tree_item(child, search);
        const bool shown = child_has_shown || child->text(0).toLower().contains(search);
        child->setHidden(!shown);
        any_shown = any_shown || shown;
    }
    return any_shown;
}

void AlgorithmDatabaseTab::_set_selection(const QString& size, const QString& method, const QString& category) {
    _current_size = size;
    _current_method = method;
    _current_category = category;
}

void AlgorithmDatabaseTab::_on_category_selected(const QString& size, const QString& method,
                                                 const QString& category) {
    _set_selection(size, method, category);
    _current_pattern.clear();
    _update_phase_description(category);
}

void AlgorithmDatabaseTab::_on_pattern_selected(const QString& size, const QString& method, const QString& category,
                                                const QString& pattern) {
    _set_selection(size, method, category);
    _current_pattern = pattern;
    _update_phase_description(category);
}

int AlgorithmDatabaseTab::_get_cube_n(const QString& size_key) {
    if (size_key == QLatin1String("2x2")) return 2;
    if (size_key == QLatin1String("4x4")) return 4;
    if (size_key == QLatin1String("5x5+")) return 5;
    return 3;
}

void AlgorithmDatabaseTab::_set_cube_to_start_state(const AlgRecord& alg) {
    const std::string size = _current_size.toStdString();
    if (case_start::is_special_size(size)) {
        puzzle_canvas->set_puzzle_type(size);
        puzzle_canvas->reset();
        case_start::apply_special_start_state(puzzle_canvas->model(), alg.moves, size);
        puzzle_canvas->update();
        return;
    }
    canvas->reset_cube();
    case_start::apply_cube_start_state(canvas->model, alg.moves, _current_category.toStdString(), size,
                                       _algdb_orientation_offset, view_settings::cube_colors());
    canvas->update();
}

void AlgorithmDatabaseTab::_apply_category_mask(NxNCubeModel& model, int n) const {
    case_start::apply_category_mask(model, n, _current_category.toStdString(), _current_size.toStdString(),
                                    view_settings::cube_colors());
}

void AlgorithmDatabaseTab::_apply_orientation_offset() {
    if (case_start::is_special_size(_current_size.toStdString())) return;
    case_start::apply_orientation_offset(canvas->model, _algdb_orientation_offset);
}

std::vector<std::string> AlgorithmDatabaseTab::_reverse_moves(const std::vector<std::string>& moves) const {
    return case_start::reverse_moves(moves, _current_size.toStdString());
}

std::vector<std::string> AlgorithmDatabaseTab::_parse_square1_moves(const std::string& text) {
    return case_start::parse_square1_moves(text);
}

std::vector<std::string> AlgorithmDatabaseTab::_expand_skewb_shorthand(const std::string& move) {
    return case_start::expand_skewb_shorthand(move);
}

RigidPuzzleModel::NotationMode AlgorithmDatabaseTab::_get_algdb_notation_mode() const {
    return case_start::notation_mode(_current_size.toStdString());
}

PuzzleView* AlgorithmDatabaseTab::_get_algdb_active_canvas() const {
    if (case_start::is_special_size(_current_size.toStdString()) && puzzle_canvas->isVisible()) return puzzle_canvas;
    return canvas;
}

void AlgorithmDatabaseTab::_show_top_page() { _lbl_phase_desc->hide(); }

void AlgorithmDatabaseTab::_update_phase_description(const QString& category) {
    const std::string_view text = alg_phase_description(_current_size.toStdString(), category.toStdString());
    if (text.empty()) {
        _lbl_phase_desc->hide();
        return;
    }
    _lbl_phase_desc->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    _lbl_phase_desc->show();
}

MoveColorRuns AlgorithmDatabaseTab::_auto_color_moves(const std::string& moves) const {
    return auto_color_moves(moves, SettingsManager::instance().dark_mode);
}

void AlgorithmDatabaseTab::_edit_colors_of(const AlgRecord& record) {
    if (split_moves(record.moves).empty()) return;
    const MoveColorRuns start = record.colors.empty() ? _auto_color_moves(record.moves) : record.colors;
    auto* dialog = new AlgColorEditDialog(QString::fromStdString(record.moves), start,
                                          SettingsManager::instance().dark_mode, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // The record is copied: the list it came from may be reloaded while the dialog is open.
    connect(dialog, &QDialog::accepted, this, [this, dialog, record] { _store_colors(record, dialog->get_colors()); });
    dialog->open();
}

void AlgorithmDatabaseTab::_store_colors(const AlgRecord& record, const MoveColorRuns& runs) {
    // TODO: records without a store live in the tab's category list, and a
    // change reloads the shown category; the tab keeps no such list yet, so
    // until it does only stored records take colours and nothing is reloaded.
    if (!db_replay || !record.id) return;
    try {
        db_replay->alg_update(*record.id, std::nullopt, std::nullopt, runs, std::nullopt);
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to save the move colors: %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace korvane
