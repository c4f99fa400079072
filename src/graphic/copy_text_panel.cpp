/*
 * Shows the copyable text of a solve and puts it on the clipboard. The panel does not store the
 * solve: toggling a box emits boxes_changed, and whoever holds the solve must answer with
 * show_text, which rebuilds the preview from the current ticks. Copying takes the preview's
 * content as it stands, so clipboard and display agree.
 */
#include "graphic/copy_text_panel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int COPIED_LABEL_MS = 1500;
// Used both for the initial label and to restore it after a copy, so the two cannot drift apart.
constexpr const char* COPY_LABEL = "📋 Copy to Clipboard / クリップボードにコピー";

}  // namespace

CopyTextPanel::CopyTextPanel(QWidget* parent) : QWidget(parent) {
    auto* pv = new QVBoxLayout(this);
    // One row per check box. field is the address of the member pointer, which lets the loop below
    // create each widget and store it in its member; a member without a row would stay null and
    // crash boxes().
    struct CopyBox {
        QCheckBox** field;
        const char* name;
        const char* text;
        bool on;
    };
    const CopyBox boxes[] = {
        {&_chk_copy_datetime, "chk_copy_datetime", "Date / Time (計測日時)", true},
        {&_chk_copy_puzzle, "chk_copy_puzzle", "Puzzle Type (パズル種類)", true},
        {&_chk_copy_scramble, "chk_copy_scramble", "Scramble (スクランブル)", true},
        {&_chk_copy_time, "chk_copy_time", "Time (タイム)", true},
        {&_chk_copy_recon, "chk_copy_recon", "Reconstruction (リコンストラクション)", true},
        {&_chk_copy_timestamp, "chk_copy_timestamp", "Timestamps (タイムスタンプ付き)", false},
        {&_chk_copy_splits, "chk_copy_splits", "Splits (工程タイム)", false},
        {&_chk_copy_stats, "chk_copy_stats", "Stats (TPS / Move Count)", false},
    };
    for (const CopyBox& b : boxes) {
        *b.field = new QCheckBox(QString::fromUtf8(b.text), this);
        (*b.field)->setObjectName(QString::fromLatin1(b.name));
        (*b.field)->setChecked(b.on);
        pv->addWidget(*b.field);
        // Connected after setChecked, so applying the starting ticks does not emit boxes_changed.
        connect(*b.field, &QCheckBox::toggled, this, &CopyTextPanel::boxes_changed);
    }
    _btn_copy_clipboard = new QPushButton(QString::fromUtf8(COPY_LABEL), this);
    _btn_copy_clipboard->setObjectName(QStringLiteral("btn_copy_clipboard"));
    pv->addWidget(_btn_copy_clipboard);
    connect(_btn_copy_clipboard, &QPushButton::clicked, this, [this] { _on_copy_to_clipboard(); });
    _txt_copy_preview = new QTextEdit(this);
    _txt_copy_preview->setObjectName(QStringLiteral("txt_copy_preview"));
    _txt_copy_preview->setReadOnly(true);
    _txt_copy_preview->setAcceptRichText(false);
    QFont mono;
    mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Monaco"), QStringLiteral("monospace")});
    mono.setPointSize(10);
    _txt_copy_preview->setFont(mono);
    _txt_copy_preview->setPlaceholderText(QStringLiteral("Select a solve to generate copy text..."));
    // The stretch factor of 1 gives the preview the spare height, while the boxes and the button
    // keep their own.
    pv->addWidget(_txt_copy_preview, 1);
}

// Reads the widgets on each call, so there is no second copy of the state to keep in step. Fields
// are matched by name; their order here differs from the one on screen, where the scramble comes
// before the time.
ReplayCopyBoxes CopyTextPanel::boxes() const {
    ReplayCopyBoxes b;
    b.date = _chk_copy_datetime->isChecked();
    b.puzzle = _chk_copy_puzzle->isChecked();
    b.time = _chk_copy_time->isChecked();
    b.scramble = _chk_copy_scramble->isChecked();
    b.reconstruction = _chk_copy_recon->isChecked();
    b.timestamps = _chk_copy_timestamp->isChecked();
    b.splits = _chk_copy_splits->isChecked();
    b.stats = _chk_copy_stats->isChecked();
    return b;
}

// The input is taken by value because its boxes are overwritten here: whatever ticks the caller
// filled in are ignored in favour of the panel's own.
void CopyTextPanel::show_text(ReplayCopyInput input) {
    input.boxes = boxes();
    _txt_copy_preview->setPlainText(QString::fromStdString(build_replay_copy_text(input)));
    // The text is read from its first line, wherever the old one was scrolled to.
    _txt_copy_preview->verticalScrollBar()->setValue(0);
}

QString CopyTextPanel::text() const { return _txt_copy_preview->toPlainText(); }

void CopyTextPanel::_on_copy_to_clipboard() {
    const QString text = _txt_copy_preview->toPlainText();
    // Placeholder text is not part of toPlainText, so with no solve shown the clipboard keeps its
    // content and the label does not change.
    if (text.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    _btn_copy_clipboard->setText(QString::fromUtf8("✅ Copied!"));
    QPointer<QPushButton> button = _btn_copy_clipboard;
    // Passing this as the context cancels the callback if the panel is destroyed first. The
    // QPointer covers the button separately: it turns null if the button is deleted before the
    // 1500 ms are over.
    QTimer::singleShot(COPIED_LABEL_MS, this, [button] {
        if (button) button->setText(QString::fromUtf8(COPY_LABEL));
    });
}

}  // namespace korvane
