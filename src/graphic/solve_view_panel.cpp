#include "graphic/solve_view_panel.h"

#include "core/constants.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"
#include "widgets/themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

QString trq(const char* key) { return korvane::tr(key); }

QPushButton* unfocused_named_button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* unfocused_check(const QString& text, bool checked, const char* name, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

}  // namespace

SolveViewPanel::SolveViewPanel(CubeSizeCode cube_size, bool dark, QWidget* parent)
    : QWidget(parent), _dark_at_build(dark) {
    setObjectName(QStringLiteral("solve_view_panel"));
    _build(cube_size);
}

void SolveViewPanel::_build(CubeSizeCode cube_size) {
    const SettingsManager& settings = SettingsManager::instance();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto* puzzle_row = new QHBoxLayout;
    puzzle_row->addWidget(new QLabel(QStringLiteral("Puzzle:"), this));
    _combo_puzzle = new QComboBox(this);
    _combo_puzzle->setObjectName(QStringLiteral("combo_puzzle"));
    _combo_puzzle->setFocusPolicy(Qt::NoFocus);
    for (int size : SUPPORTED_CUBE_SIZES) {
        _combo_puzzle->addItem(QStringLiteral("%1x%1x%1").arg(size), QVariantList{QStringLiteral("cube"), size});
    }
    _combo_puzzle->addItem(QStringLiteral("Square-1"), QVariantList{QStringLiteral("square1"), 0});
    _combo_puzzle->addItem(QStringLiteral("Skewb"), QVariantList{QStringLiteral("skewb"), 0});
    _combo_puzzle->addItem(QStringLiteral("Pyraminx"), QVariantList{QStringLiteral("pyraminx"), 0});
    const auto size_it = std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), cube_size);
    _combo_puzzle->setCurrentIndex(static_cast<int>(size_it - SUPPORTED_CUBE_SIZES.begin()));
    // Connected after the initial selection, so building the panel chooses no puzzle.
    connect(_combo_puzzle, &QComboBox::currentIndexChanged, this, &SolveViewPanel::_on_puzzle_index_changed);
    puzzle_row->addWidget(_combo_puzzle, 1);
    v->addLayout(puzzle_row);

    auto* scramble_row = new QHBoxLayout;
    _input_scramble = new QLineEdit(this);
    _input_scramble->setObjectName(QStringLiteral("input_scramble"));
    _input_scramble->setPlaceholderText(QStringLiteral("Scramble"));
    _input_scramble->setFocusPolicy(Qt::ClickFocus);
    _btn_apply_scramble = unfocused_named_button(QStringLiteral("Apply"), "btn_apply_scramble", this);
    connect(_btn_apply_scramble, &QPushButton::clicked, this, &SolveViewPanel::apply_scramble_clicked);
    // A Skewb scramble is shown in the notation of the keys; this says which one.
    _lbl_scramble_notation = new QLabel(this);
    _lbl_scramble_notation->setObjectName(QStringLiteral("lbl_scramble_notation"));
    _lbl_scramble_notation->setTextFormat(Qt::PlainText);
    _lbl_scramble_notation->hide();
    _chk_show_rev = unfocused_check(QStringLiteral("Rev"), false, "chk_show_rev", this);
    _chk_show_rev->setToolTip(QStringLiteral("Show Reverse Scramble"));
    scramble_row->addWidget(_input_scramble, 1);
    scramble_row->addWidget(_lbl_scramble_notation);
    scramble_row->addWidget(_btn_apply_scramble);
    scramble_row->addWidget(_chk_show_rev);
    v->addLayout(scramble_row);

    _lbl_rev_scramble = new QLabel(this);
    _lbl_rev_scramble->setObjectName(QStringLiteral("lbl_rev_scramble"));
    _lbl_rev_scramble->setTextFormat(Qt::PlainText);
    _lbl_rev_scramble->setWordWrap(true);
    _lbl_rev_scramble->setStyleSheet(_dark_at_build ? QStringLiteral("font-size: 11px; color: #AAA;")
                                                    : QStringLiteral("font-size: 11px; color: #666;"));
    _lbl_rev_scramble->hide();
    connect(_chk_show_rev, &QCheckBox::toggled, _lbl_rev_scramble, &QWidget::setVisible);
    v->addWidget(_lbl_rev_scramble);

    _center_splitter = new QSplitter(Qt::Vertical, this);
    _center_splitter->setObjectName(QStringLiteral("visualizer_center_splitter"));

    auto* upper = new QWidget(_center_splitter);
    auto* uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    auto* canvas_container = new QWidget(upper);
    canvas_container->setObjectName(QStringLiteral("canvas_container"));
    auto* cv = new QVBoxLayout(canvas_container);
    cv->setContentsMargins(0, 0, 0, 0);
    _canvas = new Cube3DCanvas(cube_size, false, canvas_container);
    _canvas->setObjectName(QStringLiteral("canvas"));
    _canvas->view_rot_x = settings.cube_3d_default_rot_x;
    _canvas->view_rot_y = settings.cube_3d_default_rot_y;
    _canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _puzzle_canvas = new Puzzle3DCanvas("skewb", false, canvas_container);
    _puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    _puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
    _puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
    _puzzle_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _puzzle_canvas->hide();
    cv->addWidget(_canvas);
    cv->addWidget(_puzzle_canvas);
    connect(_canvas, &PuzzleView::view_changed, this, &SolveViewPanel::view_changed);
    connect(_puzzle_canvas, &PuzzleView::view_changed, this, &SolveViewPanel::view_changed);
    uv->addWidget(canvas_container, 10);

    _lbl_debug_status = new QLabel(QStringLiteral("Status: Ready"), upper);
    _lbl_debug_status->setObjectName(QStringLiteral("lbl_debug_status"));
    _lbl_debug_status->setAlignment(Qt::AlignCenter);
    uv->addWidget(_lbl_debug_status);

    _lbl_timer = new QLabel(QStringLiteral("0.00"), upper);
    _lbl_timer->setObjectName(QStringLiteral("lbl_timer"));
    QFont timer_font(QStringLiteral("Arial"), 48);
    timer_font.setBold(true);
    _lbl_timer->setFont(timer_font);
    _lbl_timer->setAlignment(Qt::AlignCenter);
    uv->addWidget(_lbl_timer);

    _lbl_tps_mini = new QLabel(QStringLiteral("TPS: -"), upper);
    _lbl_tps_mini->setObjectName(QStringLiteral("lbl_tps_mini"));
    _lbl_tps_mini->setAlignment(Qt::AlignCenter);
    uv->addWidget(_lbl_tps_mini);

    auto* mode_row = new QHBoxLayout;
    _chk_timer_mode = unfocused_check(QStringLiteral("Timer Mode"), true, "chk_timer_mode", upper);
    connect(_chk_timer_mode, &QCheckBox::toggled, this, &SolveViewPanel::timer_mode_toggled);
    mode_row->addWidget(_chk_timer_mode);
    mode_row->addStretch(1);
    _btn_first = unfocused_named_button(QStringLiteral("|<"), "btn_first", upper);
    _btn_prev = unfocused_named_button(QStringLiteral("<"), "btn_prev", upper);
    _btn_play = unfocused_named_button(QStringLiteral("Play"), "btn_play", upper);
    _btn_next = unfocused_named_button(QStringLiteral(">"), "btn_next", upper);
    _btn_last = unfocused_named_button(QStringLiteral(">|"), "btn_last", upper);
    for (QPushButton* b : {_btn_first, _btn_prev, _btn_play, _btn_next, _btn_last}) mode_row->addWidget(b);
    connect(_btn_first, &QPushButton::clicked, this, &SolveViewPanel::first_clicked);
    connect(_btn_prev, &QPushButton::clicked, this, &SolveViewPanel::prev_clicked);
    connect(_btn_play, &QPushButton::clicked, this, &SolveViewPanel::play_clicked);
    connect(_btn_next, &QPushButton::clicked, this, &SolveViewPanel::next_clicked);
    connect(_btn_last, &QPushButton::clicked, this, &SolveViewPanel::last_clicked);
    uv->addLayout(mode_row);

    auto* lower = new QWidget(_center_splitter);
    auto* lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    _keyboard = new VirtualKeyboardWidget(lower);
    _keyboard->setObjectName(QStringLiteral("keyboard"));
    _keyboard->setMinimumHeight(80);
    _keyboard->set_puzzle_type("cube", cube_size);
    lv->addWidget(_keyboard, 1);
    _btn_reset_keymap = unfocused_named_button(QStringLiteral("Reset Key Mapping"), "btn_reset_keymap", lower);
    connect(_btn_reset_keymap, &QPushButton::clicked, this, &SolveViewPanel::_reset_keymap);
    lv->addWidget(_btn_reset_keymap, 0, Qt::AlignHCenter);

    _center_splitter->addWidget(upper);
    _center_splitter->addWidget(lower);
    v->addWidget(_center_splitter, 1);
}

void SolveViewPanel::_on_puzzle_index_changed(int index) {
    const QVariantList data = _combo_puzzle->itemData(index).toList();
    if (data.size() != 2) return;
    emit puzzle_chosen(data[0].toString().toStdString(), data[1].toInt());
}

void SolveViewPanel::select_puzzle(const std::string& type, int size) {
    for (int i = 0; i < _combo_puzzle->count(); ++i) {
        const QVariantList data = _combo_puzzle->itemData(i).toList();
        if (data.size() != 2 || data[0].toString().toStdString() != type) continue;
        if (type != "cube" || data[1].toInt() == size) {
            const QSignalBlocker quiet(_combo_puzzle);
            _combo_puzzle->setCurrentIndex(i);
            return;
        }
    }
    const QSignalBlocker quiet(_combo_puzzle);
    _combo_puzzle->setCurrentIndex(-1);
}

void SolveViewPanel::show_cube_view() {
    _puzzle_canvas->hide();
    _canvas->show();
}

void SolveViewPanel::show_special_view() {
    _canvas->hide();
    _puzzle_canvas->show();
}

bool SolveViewPanel::special_view_shown() const { return !_puzzle_canvas->isHidden(); }

const PuzzleView* SolveViewPanel::shown_view() const {
    return _puzzle_canvas->isVisibleTo(this) ? static_cast<const PuzzleView*>(_puzzle_canvas)
                                             : static_cast<const PuzzleView*>(_canvas);
}

QString SolveViewPanel::scramble_text() const { return _input_scramble->text(); }
void SolveViewPanel::set_scramble_text(const QString& text) { _input_scramble->setText(text); }
void SolveViewPanel::set_scramble_notation(const QString& text) {
    _lbl_scramble_notation->setText(text);
    _lbl_scramble_notation->setVisible(!text.isEmpty());
}
QString SolveViewPanel::scramble_notation() const { return _lbl_scramble_notation->text(); }
void SolveViewPanel::set_reverse_text(const QString& text) { _lbl_rev_scramble->setText(text); }
QString SolveViewPanel::status_text() const { return _lbl_debug_status->text(); }
void SolveViewPanel::set_status(const QString& text) { _lbl_debug_status->setText(text); }
void SolveViewPanel::set_clock_text(const QString& text) { _lbl_timer->setText(text); }

void SolveViewPanel::reset_clock(bool dark) {
    _lbl_timer->setText(QStringLiteral("0.00"));
    if (!_timer_rest_style.isEmpty())
        _lbl_timer->setStyleSheet(_timer_rest_style);
    else
        _lbl_timer->setStyleSheet(dark ? QStringLiteral("color: white;") : QStringLiteral("color: black;"));
}

void SolveViewPanel::show_replay_clock(const QString& text, bool dark) {
    _lbl_timer->setText(text);
    _lbl_timer->setStyleSheet(dark ? QStringLiteral("color: cyan;") : QStringLiteral("color: #0078d7;"));
}

bool SolveViewPanel::timer_mode() const { return _chk_timer_mode->isChecked(); }

void SolveViewPanel::set_playing(bool playing) { _btn_play->setText(trq(playing ? "btn_pause" : "btn_play")); }

void SolveViewPanel::update_ui_text(bool playing) {
    _btn_first->setText(trq("btn_reset"));
    _btn_prev->setText(trq("btn_prev"));
    _btn_next->setText(trq("btn_next"));
    _btn_last->setText(trq("btn_end"));
    set_playing(playing);
}

void SolveViewPanel::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    _keyboard->update();
    // The clock goes back to this colour whenever a solve is reset.
    _timer_rest_style = QStringLiteral("color: %1;")
                            .arg(colored ? theme.color("timer_color")
                                         : QString::fromLatin1(light ? "black" : "white"));
    _lbl_timer->setStyleSheet(_timer_rest_style);
    _lbl_rev_scramble->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                                         .arg(colored ? theme.color("dim_text")
                                                      : QString::fromLatin1(light ? "#666" : "#AAA")));
}

void SolveViewPanel::_reset_keymap() {
    const auto answer = prompts().question(this, QStringLiteral("Confirm"), QStringLiteral("Reset keyboard mapping to default?"),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    _keyboard->reset_to_default();
    prompts().information(this, QStringLiteral("Done"), QStringLiteral("Keyboard mapping has been reset."));
}

}  // namespace korvane
