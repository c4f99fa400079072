/*
 * Shows one checkable button per move, a palette and a preview, and leaves the selection and the
 * colours to MoveColorEdit. Clicks on moves change the selection; a palette or custom colour goes
 * through _on_color_chosen into apply_color. After a change the widgets are redrawn from _edit, so
 * the buttons hold no state of their own that counts. A move's index ties its button, its colour
 * and its selection mark together.
 */
#include "algdb/alg_color_edit_dialog.h"

#include "widgets/prompts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

AlgColorEditDialog::AlgColorEditDialog(const QString& moves, const MoveColorRuns& runs, bool dark, QWidget* parent)
    : QDialog(parent), _edit(moves.toStdString(), runs, dark), _dark(dark) {
    setWindowTitle(QStringLiteral("Edit Move Colors / 手順の色を編集"));
    setMinimumSize(600, 400);
    // Must run before the two refresh calls: it creates the buttons and the label they write to,
    // and _lbl_preview is null until then.
    _init_ui();
    _refresh_buttons();
    _refresh_preview();
}

QString AlgColorEditDialog::move_button_style(const std::string& color, bool selected, bool dark) {
    const QString look = selected ? QStringLiteral("background-color: #3366AA; border: 2px solid #5588CC;")
                                  : QStringLiteral("background-color: %1; border: 1px solid #555;")
                                        .arg(dark ? QStringLiteral("#333") : QStringLiteral("#EEE"));
    // The two-argument arg fills %1 and %2 in one pass, after look has had its own %1 filled. An
    // unselected move of colour #FF0000 in dark mode gets that text colour, the background #333
    // and a 1px border.
    return QStringLiteral("QPushButton { color: %1; font-weight: bold; font-size: 13px; border-radius: 4px;"
                          " padding: 2px 4px; %2 }")
        .arg(QString::fromStdString(color), look);
}

void AlgColorEditDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    layout->addWidget(new QLabel(
        QStringLiteral("クリックで選択（Ctrl+クリックで複数選択、ドラッグでも複数選択可能）:"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("moves_scroll"));
    scroll->setMaximumHeight(80);
    scroll->setWidgetResizable(true);
    auto* row = new QWidget(scroll);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(5, 5, 5, 5);
    row_layout->setSpacing(2);
    const auto& moves = _edit.moves();
    for (int i = 0; i < static_cast<int>(moves.size()); ++i) {
        // A lone '&' would turn into a shortcut mark and vanish from the button.
        auto* button = new QPushButton(QString::fromStdString(moves[static_cast<std::size_t>(i)])
                                           .replace(QLatin1Char('&'), QStringLiteral("&&")),
                                       row);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(30);
        // The index is captured by value and equals the button's place in _move_buttons, which
        // _refresh_buttons relies on to pair buttons with colours.
        connect(button, &QPushButton::clicked, this, [this, i] { _on_move_clicked(i); });
        row_layout->addWidget(button);
        _move_buttons.push_back(button);
    }
    row_layout->addStretch(1);
    scroll->setWidget(row);
    layout->addWidget(scroll);

    auto* group = new QGroupBox(QStringLiteral("色を選択 / Select Color"), this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(4);
    for (int i = 0; i < static_cast<int>(ALG_COLOR_PALETTE.size()); ++i) {
        const PaletteColor& entry = ALG_COLOR_PALETTE[static_cast<std::size_t>(i)];
        auto* button = new QPushButton(group);
        button->setFixedSize(32, 32);
        button->setToolTip(text_of(entry.name));
        button->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; border: 2px solid #555; border-radius: 4px; }")
                .arg(text_of(entry.color)));
        // The lambda takes its own copy of this string, which is gone once the iteration ends.
        const std::string color(entry.color);
        connect(button, &QPushButton::clicked, this, [this, color] { _on_color_chosen(color); });
        // Six to a row, counted from 0: entry 7 lands in row 1, column 1.
        grid->addWidget(button, i / 6, i % 6);
        _palette_buttons.push_back(button);
    }
    // Rounds up to the first free row: 12 entries give 17 / 6 = 2, and 13 give 18 / 6 = 3. The two
    // buttons then share its six columns, three each.
    const int below = (static_cast<int>(ALG_COLOR_PALETTE.size()) + 5) / 6;
    _btn_custom = new QPushButton(QStringLiteral("Custom..."), group);
    _btn_select_all = new QPushButton(QStringLiteral("Select All"), group);
    grid->addWidget(_btn_custom, below, 0, 1, 3);
    grid->addWidget(_btn_select_all, below, 3, 1, 3);
    connect(_btn_custom, &QPushButton::clicked, this, &AlgColorEditDialog::_on_custom_clicked);
    connect(_btn_select_all, &QPushButton::clicked, this, &AlgColorEditDialog::_on_select_all_clicked);
    layout->addWidget(group);

    _lbl_preview = new QLabel(this);
    _lbl_preview->setObjectName(QStringLiteral("lbl_preview"));
    _lbl_preview->setTextFormat(Qt::RichText);
    _lbl_preview->setWordWrap(true);
    _lbl_preview->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; padding: 8px; background-color: %1;"
                                               " border-radius: 4px; }")
                                    .arg(_dark ? QStringLiteral("#222") : QStringLiteral("#F5F5F5")));
    layout->addWidget(_lbl_preview);

    // Cancel does not roll back _edit, and get_colors would still give the edited colours, so a
    // caller has to check the dialog's result first.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A click alters the selection but no colour, so the preview is not rebuilt.
void AlgColorEditDialog::_on_move_clicked(int index) {
    _edit.click(index, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    _refresh_buttons();
}

void AlgColorEditDialog::_on_color_chosen(const std::string& color) {
    // A false from apply_color leaves the buttons and the preview as they are.
    if (!_edit.apply_color(color)) return;
    _refresh_buttons();
    _refresh_preview();
}

void AlgColorEditDialog::_on_custom_clicked() {
    // The chooser opens on white whatever colours the selected moves have. The result takes the
    // same path as a palette colour, without its transparency, which name() leaves out.
    const std::optional<QColor> chosen =
        prompts().get_color(this, QColor(QStringLiteral("#FFFFFF")), QStringLiteral("Select Color"));
    if (!chosen || !chosen->isValid()) return;
    // QColor::name() writes #rrggbb with lower-case digits.
    _on_color_chosen(chosen->name().toStdString());
}

void AlgColorEditDialog::_on_select_all_clicked() {
    _edit.select_all();
    _refresh_buttons();
}

void AlgColorEditDialog::_refresh_buttons() {
    // The colours are indexed by button position, so _edit must hold at least one per button.
    for (std::size_t i = 0; i < _move_buttons.size(); ++i) {
        const bool selected = _edit.is_selected(static_cast<int>(i));
        // The selection decides, not the button's own toggling.
        _move_buttons[i]->setChecked(selected);
        _move_buttons[i]->setStyleSheet(move_button_style(_edit.colors()[i], selected, _dark));
    }
}

void AlgColorEditDialog::_refresh_preview() {
    _lbl_preview->setText(move_colors_preview_html(_edit.moves(), _edit.colors()));
}

}  // namespace korvane
