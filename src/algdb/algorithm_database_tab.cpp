#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_collection_bar.h"
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_history_pane.h"
#include "algdb/alg_list_editor.h"
#include "algdb/alg_phase_descriptions.h"
#include "algdb/alg_thumbnail_grid.h"
#include "algdb/alg_top_page.h"
#include "algdb/builtin_algorithms.h"
#include "algdb/case_playback_panel.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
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

// Shows the children of node whose text holds search (already trimmed and in
// lower case), and the nodes above them; hides the others. A node that
// matches does not reveal children that do not. Returns whether any child of
// node is shown.
bool filter_tree_item(QTreeWidgetItem* node, const QString& search) {
    bool any_shown = false;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const bool child_has_shown = filter_tree_item(child, search);
        const bool shown = child_has_shown || child->text(0).toLower().contains(search);
        child->setHidden(!shown);
        any_shown = any_shown || shown;
    }
    return any_shown;
}

}  // namespace

AlgorithmDatabaseTab::AlgorithmDatabaseTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), _state(db) {
    if (db) {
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

void AlgorithmDatabaseTab::_ensure_default_data() {
    DatabaseManager* db = _state.store();
    if (!db) return;
    const std::vector<AlgCollectionRecord> builtin = builtin_algorithms();
    if (builtin.empty()) return;
    // One count per category: a category decided once keeps that decision for
    // every later list that names it (5x5+ ep has two).
    std::map<std::tuple<std::string, std::string, std::string>, bool> seed;
    std::vector<AlgCollectionRecord> collected;
    for (const AlgCollectionRecord& r : builtin) {
        const auto key = std::make_tuple(r.cube_size, r.method, r.category);
        auto it = seed.find(key);
        if (it == seed.end())
            it = seed.emplace(key, db->alg_count(r.cube_size, r.method, r.category, "default") == 0).first;
        if (it->second) collected.push_back(r);
    }
    if (!collected.empty()) db->alg_bulk_insert(collected, "default");
}

void AlgorithmDatabaseTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    _outer_splitter = new QSplitter(Qt::Vertical, this);
    _outer_splitter->setObjectName(QStringLiteral("algdb_outer_splitter"));
    _outer_splitter->setOpaqueResize(true);
    _main_splitter = new QSplitter(Qt::Horizontal, _outer_splitter);
    _main_splitter->setObjectName(QStringLiteral("algdb_main_splitter"));
    _main_splitter->setOpaqueResize(true);
    _main_splitter->addWidget(_build_left_pane());
    _main_splitter->addWidget(_build_centre_pane());
    _main_splitter->addWidget(_build_right_pane());
    _main_splitter->setSizes({200, 450, 250});
    _outer_splitter->addWidget(_main_splitter);
    _thumbnails = new AlgThumbnailGrid(_outer_splitter);
    _outer_splitter->addWidget(_thumbnails);
    _outer_splitter->setSizes({500, 180});
    layout->addWidget(_outer_splitter);

    connect(_input_search, &QLineEdit::textChanged, this, &AlgorithmDatabaseTab::_on_search_text_changed);
    connect(_tree, &AlgDatabaseTreeWidget::category_selected, this, &AlgorithmDatabaseTab::_on_category_selected);
    connect(_tree, &AlgDatabaseTreeWidget::pattern_selected, this, &AlgorithmDatabaseTab::_on_pattern_selected);
    connect(_tree, &AlgDatabaseTreeWidget::top_page_selected, this, &AlgorithmDatabaseTab::_show_top_page);
    connect(_thumbnails, &AlgThumbnailGrid::case_pressed, this, &AlgorithmDatabaseTab::_on_pattern_selected);
    connect(_list, &AlgListEditor::row_clicked, this, &AlgorithmDatabaseTab::_on_alg_clicked);
    connect(_list, &AlgListEditor::row_double_clicked, this, &AlgorithmDatabaseTab::_on_alg_double_clicked);
    connect(_list, &AlgListEditor::records_changed, this, &AlgorithmDatabaseTab::_reload_current_view);
    connect(_collections, &AlgCollectionBar::collection_changed, this, [this] {
        if (_category_shown()) _reload_current_view();
    });
    connect(_playback, &CasePlaybackPanel::history_loaded, _history, &AlgHistoryPane::set_rows);
    connect(_playback, &CasePlaybackPanel::history_row_changed, _history, &AlgHistoryPane::set_current_row);
    connect(_history, &AlgHistoryPane::row_double_clicked, _playback, &CasePlaybackPanel::jump_to_row);
    for (QSplitter* splitter : {_main_splitter, _outer_splitter, _right_splitter})
        connect(splitter, &QSplitter::splitterMoved, this, [this](int, int) { _on_algdb_splitter_moved(); });

    _restore_splitter_positions();
    _load_algdb_settings();
}

QWidget* AlgorithmDatabaseTab::_build_left_pane() {
    auto* left = new QWidget(_main_splitter);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    _input_search = new QLineEdit(left);
    _input_search->setObjectName(QStringLiteral("input_search"));
    _input_search->setPlaceholderText(QStringLiteral("Search algorithms... / 手順を検索..."));
    _input_search->setFocusPolicy(Qt::ClickFocus);
    left_layout->addWidget(_input_search);
    _tree = new AlgDatabaseTreeWidget(left);
    _tree->setObjectName(QStringLiteral("tree"));
    _tree->setFocusPolicy(Qt::NoFocus);
    left_layout->addWidget(_tree);
    return left;
}

QWidget* AlgorithmDatabaseTab::_build_centre_pane() {
    auto* centre_widget = new QWidget(this);
    auto* centre = new QVBoxLayout(centre_widget);
    centre->setContentsMargins(0, 0, 0, 0);

    _playback = new CasePlaybackPanel(centre_widget);
    centre->addWidget(_playback, 1);

    _lbl_phase_desc = new QLabel(centre_widget);
    _lbl_phase_desc->setObjectName(QStringLiteral("lbl_phase_desc"));
    _lbl_phase_desc->setTextFormat(Qt::PlainText);
    _lbl_phase_desc->setAlignment(Qt::AlignCenter);
    _lbl_phase_desc->setWordWrap(true);
    _lbl_phase_desc->setStyleSheet(
        QStringLiteral("font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px;"
                       " margin: 2px 20px;"));
    _lbl_phase_desc->hide();
    centre->addWidget(_lbl_phase_desc);

    _top_page = new AlgTopPage(centre_widget);
    _top_page->hide();
    centre->addWidget(_top_page, 1);
    return centre_widget;
}

QWidget* AlgorithmDatabaseTab::_build_right_pane() {
    _right_splitter = new QSplitter(Qt::Vertical, this);
    _right_splitter->setObjectName(QStringLiteral("algdb_right_splitter"));
    _right_splitter->setOpaqueResize(true);
    // No minimum of its own: the pane keeps the width its rows of buttons need, so that no
    // button text is cut however the splitter is dragged.

    auto* list_group = new QGroupBox(korvane::tr("db_alg_list"), _right_splitter);
    auto* list_layout = new QVBoxLayout(list_group);
    list_layout->setContentsMargins(5, 5, 5, 5);
    _collections = new AlgCollectionBar(_state, list_group);
    list_layout->addWidget(_collections);
    _list = new AlgListEditor(_state, list_group);
    list_layout->addWidget(_list, 1);

    _history = new AlgHistoryPane(_right_splitter);

    _right_splitter->addWidget(list_group);
    _right_splitter->addWidget(_history);
    _right_splitter->setSizes({400, 200});
    return _right_splitter;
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
    // The guide and the thumbnails carry the colours they were made in: made again.
    const bool dark = SettingsManager::instance().dark_mode;
    if (!_top_page->isHidden()) _top_page->show_guide(dark);
    _thumbnails->apply_theme(dark);
}

void AlgorithmDatabaseTab::refresh_from_settings() {
    // Colours, the orientation offset and the piece gaps may have changed; the
    // cache keys hold none of them.
    _thumbnails->drop_all_cached_pictures();
    _load_algdb_settings();
    if (!_state.pattern().isEmpty())
        _on_pattern_selected(_state.size(), _state.method(), _state.category(), _state.pattern());
    else if (!_state.category().isEmpty())
        _on_category_selected(_state.size(), _state.method(), _state.category());
}

void AlgorithmDatabaseTab::_on_search_text_changed(const QString& text) {
    const QString search = text.trimmed().toLower();
    QTreeWidgetItem* root = _tree->invisibleRootItem();
    if (search.isEmpty())
        show_all(root);
    else
        filter_tree_item(root, search);
}

void AlgorithmDatabaseTab::_show_case_view() {
    _top_page->hide();
    _playback->show_case_view();
    // The record buttons act on a category, which the top page does not have.
    _list->set_editing_enabled(true);
}

bool AlgorithmDatabaseTab::_category_shown() const {
    return !_state.category().isEmpty() && _top_page->isHidden();
}

bool AlgorithmDatabaseTab::_try_load_category_data() {
    try {
        _state.load_category();
        return true;
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Loading a category failed: ") + e.what());
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to load the algorithms: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void AlgorithmDatabaseTab::_load_thumbnails() {
    const std::vector<AlgRecord>* cached = _state.cached_category();
    _thumbnails->load(_state.size(), _state.method(), _state.category(), _state.pattern_names(),
                      cached ? *cached : std::vector<AlgRecord>{});
}

void AlgorithmDatabaseTab::_on_category_selected(const QString& size, const QString& method,
                                                 const QString& category) {
    _playback->finish_current_animation();
    const QString old_size = _state.size(), old_method = _state.method(), old_category = _state.category();
    _state.set_selection(size, method, category);
    if (!_try_load_category_data()) {
        // The tab stays as it was, selection included.
        _state.set_selection(old_size, old_method, old_category);
        return;
    }
    _state.set_pattern(QString());
    _show_case_view();
    _playback->show_category(size, category);
    _tree->populate_patterns(size, method, category, _state.pattern_names());
    _update_phase_description(category);
    _load_thumbnails();
    if (!_state.pattern_names().isEmpty()) {
        _state.set_pattern(_state.pattern_names().front());
        const std::vector<AlgRecord> shown = _state.shown_records();
        _list->show_records(shown);
        if (!shown.empty()) _playback->show_record(shown.front(), _state.pattern());
    } else {
        _list->show_records({});
        _playback->set_label(category.toUpper() + QStringLiteral(" - パターンを左のツリーから選択してください"));
        _playback->clear_history();
    }
}

void AlgorithmDatabaseTab::_on_pattern_selected(const QString& size, const QString& method, const QString& category,
                                                const QString& pattern) {
    _playback->finish_current_animation();
    const QString old_size = _state.size(), old_method = _state.method(), old_category = _state.category();
    _state.set_selection(size, method, category);
    if (!_state.names_from_cache() && !_try_load_category_data()) {
        // A case node of a category that the current collection has not
        // loaded yet (the collection changed since the node was made).
        _state.set_selection(old_size, old_method, old_category);
        return;
    }
    _state.set_pattern(pattern);
    _show_case_view();
    _playback->show_category(size, category);
    const std::vector<AlgRecord> shown = _state.shown_records();
    _list->show_records(shown);
    _update_phase_description(category);
    if (!shown.empty())
        _playback->show_record(shown.front(), pattern);
    else
        _playback->set_label(pattern);
}

void AlgorithmDatabaseTab::_on_alg_clicked(int row) {
    const std::vector<AlgRecord> shown = _state.shown_records();
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
    _playback->finish_current_animation();
    const AlgRecord& r = shown[static_cast<std::size_t>(row)];
    _playback->show_record(r, QString::fromStdString(r.name));
}

void AlgorithmDatabaseTab::_on_alg_double_clicked(int row) {
    const std::vector<AlgRecord> shown = _state.shown_records();
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
    _playback->finish_current_animation();
    _playback->stop_playback();
    const AlgRecord& r = shown[static_cast<std::size_t>(row)];
    _playback->show_record(r, QString::fromStdString(r.name));
}

void AlgorithmDatabaseTab::_reload_current_view() {
    _thumbnails->drop_cached_pictures(_state.size(), _state.method(), _state.category());
    if (!_try_load_category_data()) return;
    _list->show_records(_state.shown_records());
    _tree->populate_patterns(_state.size(), _state.method(), _state.category(), _state.pattern_names());
    _load_thumbnails();
}

void AlgorithmDatabaseTab::_show_top_page() {
    _playback->hide_case_view();
    _lbl_phase_desc->hide();
    _list->set_editing_enabled(false);
    _top_page->show_guide(SettingsManager::instance().dark_mode);
    _top_page->show();
    _thumbnails->clear();
    _list->show_records({});
    _collections->refresh();
}

void AlgorithmDatabaseTab::_update_phase_description(const QString& category) {
    const std::string_view text = alg_phase_description(_state.size().toStdString(), category.toStdString());
    if (text.empty()) {
        _lbl_phase_desc->hide();
        return;
    }
    _lbl_phase_desc->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    _lbl_phase_desc->show();
}

void AlgorithmDatabaseTab::_on_algdb_splitter_moved() {
    SettingsManager& settings = SettingsManager::instance();
    const auto sizes = [](QSplitter* s) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int v : s->sizes()) list.push_back(v);
        return list;
    };
    settings.splitter_sizes["algdb_main"] = sizes(_main_splitter);
    settings.splitter_sizes["algdb_outer"] = sizes(_outer_splitter);
    settings.splitter_sizes["algdb_right"] = sizes(_right_splitter);
    settings.save_settings();
}

void AlgorithmDatabaseTab::_restore_splitter_positions() {
    const nlohmann::ordered_json& stored = SettingsManager::instance().splitter_sizes;
    const std::pair<const char*, QSplitter*> keys[] = {
        {"algdb_main", _main_splitter}, {"algdb_outer", _outer_splitter}, {"algdb_right", _right_splitter}};
    for (auto [key, splitter] : keys) {
        if (!stored.is_object() || !stored.contains(key)) continue;
        const nlohmann::ordered_json& list = stored[key];
        if (!list.is_array() || list.empty()) continue;
        QList<int> sizes;
        bool ok = true;
        for (const auto& v : list) {
            if (v.is_number_integer()) {
                sizes.push_back(v.get<int>());
            } else if (v.is_number()) {
                sizes.push_back(static_cast<int>(v.get<double>()));
            } else if (bool whole = false; v.is_string()) {
                // A size written as text ("200") still reads as its number.
                const int parsed = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&whole);
                if (!whole) {
                    ok = false;
                    break;
                }
                sizes.push_back(parsed);
            } else {
                ok = false;
                break;
            }
        }
        if (ok) splitter->setSizes(sizes);
    }
}

void AlgorithmDatabaseTab::_load_algdb_settings() {
    const nlohmann::ordered_json& stored = SettingsManager::instance().splitter_sizes;
    double speed = 0.5;
    std::string offset;
    if (stored.is_object()) {
        if (const auto it = stored.find("algdb_anim_speed"); it != stored.end()) {
            if (it->is_number()) {
                speed = it->get<double>();
            } else if (it->is_string()) {
                bool ok = false;
                const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
                if (ok) speed = v;
            }
        }
        if (const auto it = stored.find("algdb_orientation_offset"); it != stored.end() && it->is_string())
            offset = it->get<std::string>();
    }
    _playback->set_anim_speed(speed);
    _playback->set_orientation_offset(offset);
    _thumbnails->set_orientation_offset(offset);
}

}  // namespace korvane
