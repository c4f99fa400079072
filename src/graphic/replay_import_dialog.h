#pragma once

#include "core/clock_fwd.h"
#include "graphic/replay_import_file.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace korvane {

// Where the replays to import come from: pasted reconstruction text, read by the
// parser, or a replay export file, of which the user picks some or all. An optional
// override fixes the puzzle size of everything handed over. OK hands over the
// records of the tab that is showing. Every question and file dialog goes through
// the prompts; everything read from outside is shown as plain or escaped text.
class ReplayImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReplayImportDialog(QWidget* parent = nullptr, const Clock& clock = system_clock());

    // The records OK chose: the file's chosen (or all) records on the file tab, the
    // previewed record on the paste tab; empty before OK.
    std::vector<ReplayImportRecord> get_parsed_data_list() const { return _accepted; }

    void _on_browse_file();
    // Reads the file and lists its replays; a replay that fails its checks is left out
    // and named in the preview. False when the file could not be read at all.
    bool _load_file(const QString& path);
    void _on_preview_text();
    void _show_preview(const std::optional<ParsedReplay>& record);
    // The preview belongs to the sub-tab that made it: each keeps its own, and a switch
    // shows the new sub-tab's (nothing before its first), never the other's "Parse failed".
    void _set_preview(int tab, const QString& html);
    void _on_sub_tab_changed(int index);
    void _on_accept();
    void _apply_cube_size_override();

    // The record of the last successful preview of the paste tab.
    std::optional<ReplayImportRecord> result_data;
    // The records of the loaded file, in file order.
    std::vector<ReplayImportRecord> result_data_list;

    QTabWidget* tabs = nullptr;
    QPlainTextEdit* txt_paste = nullptr;
    QPushButton* btn_preview = nullptr;
    QLineEdit* input_file = nullptr;
    QPushButton* btn_browse = nullptr;
    QListWidget* lst_replays = nullptr;
    QLabel* lbl_file_info = nullptr;
    QTextEdit* txt_preview = nullptr;
    QString _previews[2];
    QComboBox* combo_cube_size = nullptr;
    QPushButton* btn_ok = nullptr;

    static constexpr int PASTE_TAB = 0;
    static constexpr int FILE_TAB = 1;

private:
    const Clock& _clock;
    std::vector<ReplayImportRecord> _accepted;
};

// The name of a size code in the preview and the lists: "Square-1", "Skewb",
// "Pyraminx", or "NxN" such as "3x3".
QString import_size_name(CubeSizeCode code);
// The preview of one parsed replay, as rich text with every outside text escaped.
QString import_preview_html(const ParsedReplay& record);
// How a record of a file is listed: its stored name, or name and time, then its folder.
QString import_list_text(const ReplayImportRecord& record);

}  // namespace korvane
