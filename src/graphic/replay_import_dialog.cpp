#include "graphic/replay_import_dialog.h"

#include "core/translation_manager.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <map>

namespace korvane {

namespace {

QString import_qs(const std::string& s) { return QString::fromStdString(s); }
QString esc(const std::string& s) { return import_qs(s).toHtmlEscaped(); }

const char* PLACEHOLDER =
    "=== Import Format ===\n"
    "Name - time [cube_size]\n"
    "scramble\n"
    "reconstruction\n"
    "\n"
    "=== With Folder ===\n"
    "Name(FolderName) - time [cube_size]\n"
    "scramble\n"
    "reconstruction\n"
    "\n"
    "=== Sample ===\n"
    "Sample Cuber - 9.59 [3x3]\n"
    "R2 U' B2 D' F2 L2 U R2 U2 F' L' B' R D' F2 R' U' L2\n"
    "y x2 // inspection\n"
    "D R' U' F' D2 // xcross\n"
    "U' R U R' L' U L // 2nd pair\n"
    "U R U' R' U' L U' L' // 3rd pair\n"
    "y' U R U' R' U R U' R' // 4th pair\n"
    "F R U R' U' F' // OLL\n"
    "R U R' U' R' F R2 U' R' U' R U R' F' // PLL";

struct SizeEntry {
    const char* label;
    std::optional<CubeSizeCode> code;
};
const std::vector<SizeEntry>& size_entries() {
    static const std::vector<SizeEntry> entries = {
        {"Auto Detect (from title)", std::nullopt},
        {"2x2", 2}, {"3x3", 3}, {"4x4", 4}, {"5x5", 5}, {"6x6", 6}, {"7x7", 7},
        {"Square-1", -1}, {"Skewb", -2}, {"Pyraminx", -3},
    };
    return entries;
}

std::string shown_seconds_text(std::int64_t ms) {
    std::string s = import_seconds_text(ms);
    return s;
}

}  // namespace

QString import_size_name(CubeSizeCode code) {
    switch (code) {
    case -1: return QStringLiteral("Square-1");
    case -2: return QStringLiteral("Skewb");
    case -3: return QStringLiteral("Pyraminx");
    default: return QStringLiteral("%1x%1").arg(code);
    }
}

QString import_preview_html(const ParsedReplay& r) {
    auto or_na = [](const std::optional<std::string>& s) { return s && !s->empty() ? esc(*s) : QStringLiteral("N/A"); };
    const QString scramble_all = import_qs(r.scramble.value_or(""));
    const QString scramble = scramble_all.size() > 50 ? scramble_all.left(50) + QStringLiteral("...") : scramble_all;
    // Stages in order of first appearance, each with its number of moves.
    std::vector<std::string> order;
    std::map<std::string, int> counts;
    for (const ParsedReplayMove& m : r.moves) {
        const std::string tag = m.stage.empty() ? std::string("solve") : m.stage;
        if (counts[tag]++ == 0) order.push_back(tag);
    }
    QStringList stages;
    for (const std::string& tag : order) stages << esc(tag) + QStringLiteral("(%1)").arg(counts[tag]);
    QString html;
    html += QStringLiteral("<b>Cuber:</b> %1<br>").arg(or_na(r.cuber_name));
    html += QStringLiteral("<b>Time:</b> %1<br>").arg(esc(shown_seconds_text(r.total_time_ms)));
    html += QStringLiteral("<b>Competition:</b> %1<br>").arg(or_na(r.competition));
    html += QStringLiteral("<b>Date:</b> %1<br>").arg(or_na(r.date));
    html += QStringLiteral("<b>Cube Size:</b> %1 (detected)<br>").arg(import_size_name(r.cube_size).toHtmlEscaped());
    html += QStringLiteral("<b>Scramble:</b> %1<br>").arg(scramble.toHtmlEscaped());
    html += QStringLiteral("<b>Moves:</b> %1 detected<br>").arg(r.moves.size());
    html += QStringLiteral("<b>Stages:</b> %1").arg(stages.join(QStringLiteral(", ")));
    return html;
}

QString import_list_text(const ReplayImportRecord& record) {
    const ParsedReplay& r = record.replay;
    QString text = !record.display_name.empty()
                       ? import_qs(record.display_name)
                       : import_qs(r.cuber_name.value_or("Unknown")) + QStringLiteral(" - ") + import_qs(shown_seconds_text(r.total_time_ms));
    if (!r.session_path.empty()) text += QStringLiteral(" [") + import_qs(r.session_path) + QStringLiteral("]");
    return text;
}

ReplayImportDialog::ReplayImportDialog(QWidget* parent, const Clock& clock) : QDialog(parent), _clock(clock) {
    setWindowTitle(korvane::tr("import_replay_title"));
    setMinimumSize(600, 500);
    auto* layout = new QVBoxLayout(this);

    tabs = new QTabWidget(this);
    auto* paste = new QWidget(tabs);
    auto* paste_layout = new QVBoxLayout(paste);
    auto* paste_label = new QLabel(korvane::tr("paste_replay"), paste);
    paste_label->setTextFormat(Qt::PlainText);
    paste_layout->addWidget(paste_label);
    txt_paste = new QPlainTextEdit(paste);
    txt_paste->setPlaceholderText(QString::fromUtf8(PLACEHOLDER));
    paste_layout->addWidget(txt_paste);
    btn_preview = new QPushButton(QStringLiteral("Preview"), paste);
    paste_layout->addWidget(btn_preview);
    tabs->addTab(paste, QStringLiteral("Paste Text"));

    auto* file = new QWidget(tabs);
    auto* file_layout = new QVBoxLayout(file);
    file_layout->addWidget(new QLabel(QStringLiteral("Import from exported JSON file:"), file));
    auto* file_row = new QHBoxLayout();
    input_file = new QLineEdit(file);
    input_file->setReadOnly(true);
    input_file->setPlaceholderText(QStringLiteral("Select exported JSON file..."));
    btn_browse = new QPushButton(QStringLiteral("Browse..."), file);
    file_row->addWidget(input_file);
    file_row->addWidget(btn_browse);
    file_layout->addLayout(file_row);
    file_layout->addWidget(new QLabel(QStringLiteral("Replays in file:"), file));
    lst_replays = new QListWidget(file);
    lst_replays->setSelectionMode(QAbstractItemView::ExtendedSelection);
    file_layout->addWidget(lst_replays);
    lbl_file_info = new QLabel(file);
    lbl_file_info->setTextFormat(Qt::PlainText);
    file_layout->addWidget(lbl_file_info);
    tabs->addTab(file, QStringLiteral("File Import"));
    layout->addWidget(tabs);

    layout->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    txt_preview = new QTextEdit(this);
    txt_preview->setReadOnly(true);
    txt_preview->setMaximumHeight(150);
    layout->addWidget(txt_preview);

    auto* size_row = new QHBoxLayout();
    size_row->addWidget(new QLabel(QStringLiteral("Cube Size Override:"), this));
    combo_cube_size = new QComboBox(this);
    for (const SizeEntry& e : size_entries()) {
        combo_cube_size->addItem(QString::fromUtf8(e.label), e.code ? QVariant(*e.code) : QVariant());
    }
    size_row->addWidget(combo_cube_size);
    size_row->addStretch();
    layout->addLayout(size_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btn_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(tabs, &QTabWidget::currentChanged, this, &ReplayImportDialog::_on_sub_tab_changed);
    connect(btn_preview, &QPushButton::clicked, this, [this] { _on_preview_text(); });
    connect(btn_browse, &QPushButton::clicked, this, [this] { _on_browse_file(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { _on_accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ReplayImportDialog::_set_preview(int tab, const QString& html) {
    _previews[tab == FILE_TAB ? 1 : 0] = html;
    if (tabs->currentIndex() == tab) txt_preview->setHtml(html);
}

void ReplayImportDialog::_on_sub_tab_changed(int index) {
    if (index == PASTE_TAB || index == FILE_TAB) txt_preview->setHtml(_previews[index == FILE_TAB ? 1 : 0]);
}

void ReplayImportDialog::_on_browse_file() {
    const std::optional<QString> path = prompts().get_open_file_name(
        this, QStringLiteral("Open Exported Replay File"), QString(), QStringLiteral("JSON Files (*.json);;All Files (*)"));
    if (!path || path->isEmpty()) return;
    input_file->setText(*path);
    _load_file(*path);
}

bool ReplayImportDialog::_load_file(const QString& path) {
    auto fail = [this](const QString& why) {
        _set_preview(FILE_TAB, QStringLiteral("<span style='color: red;'>%1</span>")
                                   .arg((QStringLiteral("Error loading file: ") + why).toHtmlEscaped()));
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
    if (f.size() > static_cast<qint64>(REPLAY_IMPORT_MAX_BYTES)) return fail(QStringLiteral("the file is too large"));
    const QByteArray bytes = f.readAll();
    ReplayImportFile file;
    try {
        file = read_replay_import_file(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    lst_replays->clear();
    result_data_list = std::move(file.records);
    lbl_file_info->setText(file.tree_paths > 0 ? QStringLiteral("Sessions: %1 | Total Logs: %2")
                                                     .arg(file.tree_paths)
                                                     .arg(file.tree_logs)
                                               : QString());
    for (std::size_t i = 0; i < result_data_list.size(); ++i) {
        auto* item = new QListWidgetItem(import_list_text(result_data_list[i]), lst_replays);
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
    }
    QString html = QStringLiteral("<b>Loaded %1 replays from file</b>").arg(result_data_list.size());
    if (!file.skipped.empty()) {
        html += QStringLiteral("<br><span style='color: #c05000;'>%1 skipped:</span>").arg(file.skipped.size());
        for (const std::string& line : file.skipped) html += QStringLiteral("<br>") + esc(line);
    }
    _set_preview(FILE_TAB, html);
    return true;
}

void ReplayImportDialog::_on_preview_text() {
    std::string text = txt_paste->toPlainText().toStdString();
    const std::vector<ConcatenatedMove> pairs = ReplayDataParser::detect_concatenated_moves(text);
    if (!pairs.empty()) {
        QStringList lines;
        for (const auto& [token, fix] : pairs) {
            lines << QStringLiteral("  ") + import_qs(token) + QStringLiteral("  →  ") + import_qs(fix);
        }
        const QString question =
            QStringLiteral("以下の連結ムーブが検出されました。自動修正しますか？\nThe following concatenated moves were "
                           "detected. Auto-fix?\n") +
            QStringLiteral("\n") + lines.join(QStringLiteral("\n"));
        if (prompts().question(this, QStringLiteral("連結ムーブ検出 / Concatenated Moves Detected"), question) ==
            QMessageBox::Yes) {
            text = ReplayDataParser::fix_concatenated_moves(text, pairs);
            txt_paste->setPlainText(import_qs(text));
        }
    }
    _show_preview(ReplayDataParser::parse(text, _clock));
}

void ReplayImportDialog::_show_preview(const std::optional<ParsedReplay>& record) {
    if (!record) {
        _set_preview(PASTE_TAB,
                     QStringLiteral("<span style='color: red;'>Parse failed. Please check the format or URL.</span>"));
        result_data.reset();
        return;
    }
    const int row = combo_cube_size->findData(QVariant(record->cube_size));
    if (row >= 0) combo_cube_size->setCurrentIndex(row);
    _set_preview(PASTE_TAB, import_preview_html(*record));
    ReplayImportRecord pasted;
    pasted.replay = *record;
    result_data = std::move(pasted);
}

void ReplayImportDialog::_apply_cube_size_override() {
    const QVariant chosen = combo_cube_size->currentData();
    if (!chosen.isValid()) return;
    const auto code = static_cast<CubeSizeCode>(chosen.toInt());
    if (result_data) result_data->replay.cube_size = code;
    for (ReplayImportRecord& r : result_data_list) r.replay.cube_size = code;
    for (ReplayImportRecord& r : _accepted) r.replay.cube_size = code;
}

void ReplayImportDialog::_on_accept() {
    _accepted.clear();
    if (tabs->currentIndex() == FILE_TAB) {
        if (result_data_list.empty()) {
            prompts().warning(this, QStringLiteral("Error"), QStringLiteral("No replays loaded. Please select a file first."));
            return;
        }
        // Selected items in list order, or every record of the file.
        for (int i = 0; i < lst_replays->count(); ++i) {
            const QListWidgetItem* item = lst_replays->item(i);
            if (!item->isSelected()) continue;
            _accepted.push_back(result_data_list.at(item->data(Qt::UserRole).toULongLong()));
        }
        if (_accepted.empty()) _accepted = result_data_list;
    } else {
        if (!result_data) _on_preview_text();
        if (!result_data) {
            prompts().warning(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to parse replay data. Please check the format."));
            return;
        }
        _accepted.push_back(*result_data);
    }
    _apply_cube_size_override();
    // The parser keeps a size it cannot store ("[9x9]") so that the override can
    // replace it; without one the import cannot go ahead.
    for (const ReplayImportRecord& r : _accepted) {
        if (const auto refusal = ReplayDataParser::check_storable(r.replay)) {
            prompts().warning(this, QStringLiteral("Error"), import_qs(ReplayDataParser::refusal_message(*refusal)));
            _accepted.clear();
            return;
        }
    }
    accept();
}

}  // namespace korvane
