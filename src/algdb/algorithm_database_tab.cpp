#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_color_edit_dialog.h"
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_phase_descriptions.h"
#include "algdb/move_colors.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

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
    _init_ui();
    _show_top_page();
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
    centre->addWidget(_lbl_phase_desc);
    centre->addStretch(1);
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

void AlgorithmDatabaseTab::_on_category_selected(const QString& size, const QString& method,
                                                 const QString& category) {
    _current_size = size;
    _current_method = method;
    _current_category = category;
    _current_pattern.clear();
    _update_phase_description(category);
}

void AlgorithmDatabaseTab::_on_pattern_selected(const QString& size, const QString& method, const QString& category,
                                                const QString& pattern) {
    _current_size = size;
    _current_method = method;
    _current_category = category;
    _current_pattern = pattern;
    _update_phase_description(category);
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
