/*
 * Lets the user switch, export, import and delete algorithm collections from one row of widgets.
 * The current collection lives in the shared AlgBrowseState, not in the combo box: the box writes
 * a pick into the state through choose_collection, and refresh copies the state back into the box.
 * Import and delete change the store first, then call refresh and emit collection_changed, since
 * refresh itself is silent. Exceptions from the store are caught here and shown as a prompt or a
 * console line, and the current collection then stays as it was.
 */
#include "algdb/alg_collection_bar.h"

#include "algdb/alg_browse_state.h"
#include "algdb/alg_collection_file.h"
#include "algdb/alg_list_editing.h"
#include "core/console.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvane {

AlgCollectionBar::AlgCollectionBar(AlgBrowseState& state, QWidget* parent) : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("alg_collection_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Collection:"), this));
    _combo = new QComboBox(this);
    _combo->setObjectName(QStringLiteral("combo_collection"));
    _combo->setMinimumWidth(120);
    _combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _combo->setFocusPolicy(Qt::NoFocus);
    // Added before the signals are connected: the first item of an empty box becomes current and
    // emits currentTextChanged, which would otherwise overwrite the state's collection during
    // construction.
    _combo->addItem(QStringLiteral("default"));
    row->addWidget(_combo, 1);
    const auto make_button = [&](const char* name, const QString& text, const QString& tip) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tip);
        row->addWidget(button);
        return button;
    };
    QPushButton* export_button = make_button("btn_export_alg", QStringLiteral("📤 Export"),
                                             QStringLiteral("現在のコレクションをJSONファイルにエクスポート"));
    QPushButton* import_button = make_button("btn_import_alg", QStringLiteral("📥 Import"),
                                             QStringLiteral("JSONファイルから手順コレクションをインポート"));
    QPushButton* delete_button =
        make_button("btn_del_collection", QStringLiteral("🗑"), QStringLiteral("選択中のコレクションを削除"));
    delete_button->setMaximumWidth(30);

    connect(_combo, &QComboBox::currentTextChanged, this, &AlgCollectionBar::choose_collection);
    connect(export_button, &QPushButton::clicked, this, &AlgCollectionBar::export_collection);
    connect(import_button, &QPushButton::clicked, this, &AlgCollectionBar::import_collection);
    connect(delete_button, &QPushButton::clicked, this, &AlgCollectionBar::delete_collection);
}

void AlgCollectionBar::refresh() {
    // Holds back the box's signals until the method returns. Otherwise clear and addItems would
    // fire currentTextChanged, and choose_collection would make the first listed name current
    // before findText below looks the real one up.
    const QSignalBlocker block(_combo);
    std::vector<std::string> stored;
    if (_state.store()) {
        try {
            stored = _state.store()->alg_get_collections();
        } catch (const std::exception& e) {
            // The list keeps "default" and the current one; the records themselves still load.
            console_line(std::string("[AlgDB] Reading the collection names failed: ") + e.what());
        }
    }
    _combo->clear();
    // A collection whose last record was deleted is no longer stored, but the
    // table still shows it: it stays listed and selected until the user leaves it.
    _combo->addItems(alg_edit::collection_list(stored, _state.collection()));
    // The match is exact and case-sensitive; -1 means the name is not listed, and the box keeps
    // the item it has.
    const int current = _combo->findText(_state.collection());
    if (current >= 0) _combo->setCurrentIndex(current);
}

// Runs on a pick in the box. It writes the state but not the box, so a direct caller needs refresh
// to make the box follow. The state is set before the signal, so a slot that reads it sees the new
// collection.
void AlgCollectionBar::choose_collection(const QString& text) {
    if (text.isEmpty()) return;
    _state.set_collection(text);
    emit collection_changed();
}

void AlgCollectionBar::export_collection() {
    if (!_state.store()) return;
    const std::optional<QString> path =
        prompts().get_save_file_name(this, QStringLiteral("Export Algorithm Collection"),
                                     alg_edit::export_file_name(_state.collection()),
                                     QStringLiteral("JSON Files (*.json)"));
    if (!path || path->isEmpty()) return;
    // Declared outside the try because the closing message needs the count. An empty result is no
    // error: the file is still written, with a count of 0.
    std::vector<AlgCollectionRecord> records;
    try {
        records = _state.store()->alg_export_collection(_state.collection().toStdString());
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Export Error"), QString::fromUtf8(e.what()));
        return;
    }
    if (const std::optional<std::string> error =
            write_alg_collection_file(*path, _state.collection().toStdString(), records)) {
        prompts().warning(this, QStringLiteral("Export Error"), QString::fromStdString(*error));
        return;
    }
    prompts().information(this, QStringLiteral("Export"),
                          QStringLiteral("エクスポート完了: ") + QString::number(records.size()) +
                              QStringLiteral("件 → ") + *path);
}

void AlgCollectionBar::import_collection() {
    if (!_state.store()) return;
    const std::optional<QString> path =
        prompts().get_open_file_name(this, QStringLiteral("Import Algorithm Collection"), QString(),
                                     QStringLiteral("JSON Files (*.json);;All Files (*)"));
    if (!path || path->isEmpty()) return;
    const AlgCollectionReadResult read = read_alg_collection_file(*path);
    // Tested before the missing file below: this error leaves file empty as well but carries no
    // detail, so the general message would end after its colon.
    if (read.error == AlgCollectionReadError::NO_ALGORITHMS) {
        prompts().warning(this, QStringLiteral("Import Error"), QStringLiteral("手順データが見つかりません。"));
        return;
    }
    if (!read.file) {
        prompts().warning(this, QStringLiteral("Import Error"),
                          QStringLiteral("ファイル読み込みエラー: ") + QString::fromStdString(read.detail));
        return;
    }
    const AlgCollectionFile& file = *read.file;
    const QString source = QString::fromStdString(file.collection_name);
    // One try spans the store calls and the prompts between them. A cancelled prompt returns from
    // inside it, so neither refresh nor the signal runs and the tab stays as it is.
    try {
        const std::vector<std::string> stored = _state.store()->alg_get_collections();
        // Item 0 is the new-collection choice and the stored names follow in the order of stored.
        // The branch for an existing collection relies on that when it subtracts 1: item 2 means
        // stored[1].
        const QStringList items = alg_edit::import_mode_items(source, stored);
        const std::optional<QString> chosen = prompts().get_item(
            this, QStringLiteral("Import Mode / インポート方法"),
            QStringLiteral("手順 ") + QString::number(file.algorithms.size()) +
                QStringLiteral("件 をどこにインポートしますか？"),
            items, 0);
        if (!chosen) return;
        // By position, so that no collection name can pass for the new-collection choice.
        const qsizetype choice = items.indexOf(*chosen);
        if (choice < 0) return;
        AlgImportCounts counts;
        // The file's name is only a proposal here. The typed name is trimmed for the empty test
        // and for storing, so a name made of spaces ends the import.
        if (choice == 0) {
            const std::optional<QString> name =
                prompts().get_text(this, QStringLiteral("Collection Name"), QStringLiteral("コレクション名:"), source);
            if (!name || name->trimmed().isEmpty()) return;
            counts = _state.store()->alg_import_collection(file.algorithms, name->trimmed().toStdString(), std::nullopt);
        } else {
            counts = _state.store()->alg_import_collection(file.algorithms, file.collection_name,
                                                      stored[static_cast<std::size_t>(choice - 1)]);
        }
        prompts().information(this, QStringLiteral("Import Complete"),
                              QStringLiteral("インポート完了!\n追加: %1件\nスキップ(重複): %2件")
                                  .arg(counts.inserted)
                                  .arg(counts.skipped));
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Importing a collection failed: ") + e.what());
        prompts().warning(this, QStringLiteral("Import Error"), QString::fromUtf8(e.what()));
        return;
    }
    // The import does not switch collections. The signal is still needed, because the current
    // collection may be the one that gained records.
    refresh();
    emit collection_changed();
}

void AlgCollectionBar::delete_collection() {
    if (_state.collection() == QLatin1String("default")) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("'default' コレクションは削除できません。"));
        return;
    }
    const QString name = _state.collection();
    // Every answer but Yes keeps the collection, and No is the default button.
    if (prompts().question(this, QStringLiteral("Delete Collection"),
                           QStringLiteral("コレクション '") + name +
                               QStringLiteral("' を完全に削除しますか？\nこの操作は元に戻せません。"),
                           Prompts::Buttons(QMessageBox::Yes | QMessageBox::No), QMessageBox::No) != QMessageBox::Yes)
        return;
    if (_state.store()) {
        // The store goes first: when it throws, the method returns with the state and the list
        // still on the old collection.
        try {
            _state.store()->alg_delete_collection(name.toStdString());
        } catch (const std::exception& e) {
            console_line(std::string("[AlgDB] Deleting a collection failed: ") + e.what());
            prompts().warning(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to delete the collection: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
    }
    _state.forget_collection(name);
    // Has to come before refresh, which lists whatever name the state holds; with the old name
    // still set, the deleted collection would reappear in the box.
    _state.set_collection(QStringLiteral("default"));
    refresh();
    emit collection_changed();
}

}  // namespace korvane
