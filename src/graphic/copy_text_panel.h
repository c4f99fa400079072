#pragma once

#include "graphic/replay_copy_text.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace korvane {

// The Copy page of the Graphic Mode tab's analysis: eight boxes choose the parts of
// the shown solve's text, a read-only preview shows it and a button puts it on the
// clipboard. The tab hands over the solve; the panel only knows its own boxes.
class CopyTextPanel : public QWidget {
    Q_OBJECT

public:
    explicit CopyTextPanel(QWidget* parent = nullptr);

    ReplayCopyBoxes boxes() const;
    // Builds the text of the solve with the panel's boxes and shows it from its first line.
    void show_text(ReplayCopyInput input);
    QString text() const;

signals:
    // A box was toggled: the text of the shown solve is wanted again.
    void boxes_changed();

private:
    void _on_copy_to_clipboard();

    QCheckBox* _chk_copy_datetime = nullptr;
    QCheckBox* _chk_copy_puzzle = nullptr;
    QCheckBox* _chk_copy_scramble = nullptr;
    QCheckBox* _chk_copy_time = nullptr;
    QCheckBox* _chk_copy_recon = nullptr;
    QCheckBox* _chk_copy_timestamp = nullptr;
    QCheckBox* _chk_copy_splits = nullptr;
    QCheckBox* _chk_copy_stats = nullptr;
    QPushButton* _btn_copy_clipboard = nullptr;
    QTextEdit* _txt_copy_preview = nullptr;
};

}  // namespace korvane
