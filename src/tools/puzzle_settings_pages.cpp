// The Cube, Square-1, Skewb and Pyraminx pages of the Settings tab: face colours, the
// Cube page's two live previews, default view angles, key-map reset, turn speed, piece
// gap, the Square-1 rotation offset, the Skewb notation and the notation help.

#include "tools/settings_tab.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "tools/puzzle_settings_texts.h"
#include "view3d/cube3d_canvas.h"
#include "widgets/prompts.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvane {

namespace ps = puzzle_settings;

namespace {

QString fixed(const char* text) { return QString::fromUtf8(text); }
QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QGroupBox* group_box(const QString& title, const QString& object_name) {
    auto* box = new QGroupBox(title);
    box->setObjectName(object_name);
    return box;
}

QPushButton* push_button(const QString& text, const QString& object_name) {
    auto* button = new QPushButton(text);
    button->setObjectName(object_name);
    return button;
}

QDoubleSpinBox* double_spin(const QString& object_name, double lo, double hi, double step, double value) {
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(object_name);
    spin->setRange(lo, hi);
    spin->setSingleStep(step);
    spin->setDecimals(2);
    spin->setValue(value);  // clamped to the range; the store keeps what it holds
    return spin;
}

// The stored default angle of a puzzle type's views.
double& angle_field(SettingsValues& s, const std::string& puzzle_type, bool x_axis) {
    if (puzzle_type == "square1") return x_axis ? s.square1_3d_default_rot_x : s.square1_3d_default_rot_y;
    if (puzzle_type == "skewb") return x_axis ? s.skewb_3d_default_rot_x : s.skewb_3d_default_rot_y;
    if (puzzle_type == "pyraminx") return x_axis ? s.pyraminx_3d_default_rot_x : s.pyraminx_3d_default_rot_y;
    return x_axis ? s.cube_3d_default_rot_x : s.cube_3d_default_rot_y;
}

bool confirmed(QWidget* parent, const QString& text) {
    return prompts().question(parent, ps::CONFIRM_TITLE, text) == QMessageBox::Yes;
}

}  // namespace

// ---- pages

void SettingsTab::_create_cube_tab() {
    QVBoxLayout* stack = _add_page(fixed("🧊 Cube"), QStringLiteral("page_cube"), &page_cube);
    stack->addWidget(_color_group("cube"));
    stack->addWidget(_preview_group());
    stack->addWidget(_view_angle_group("cube"));
    stack->addWidget(_keymap_group("cube"));
    stack->addWidget(_move_speed_group("cube"));
    stack->addWidget(_gap_group("cube"));
    stack->addStretch();
}

void SettingsTab::_create_square1_tab() {
    QVBoxLayout* stack = _add_page(fixed("⬛ Square-1"), QStringLiteral("page_square1"), &page_square1);
    stack->addWidget(_sq1_rotation_group());
    stack->addWidget(_view_angle_group("square1"));
    stack->addWidget(_color_group("square1"));
    stack->addWidget(_move_speed_group("square1"));
    stack->addWidget(_gap_group("square1"));
    stack->addWidget(_keymap_group("square1"));
    stack->addWidget(_notation_help_group("square1"));
    stack->addStretch();
}

void SettingsTab::_create_skewb_tab() {
    QVBoxLayout* stack = _add_page(fixed("🔷 Skewb"), QStringLiteral("page_skewb"), &page_skewb);
    stack->addWidget(_color_group("skewb"));
    stack->addWidget(_skewb_notation_group());
    stack->addWidget(_move_speed_group("skewb"));
    stack->addWidget(_gap_group("skewb"));
    stack->addWidget(_view_angle_group("skewb"));
    stack->addWidget(_keymap_group("skewb"));
    stack->addWidget(_notation_help_group("skewb"));
    stack->addStretch();
}

void SettingsTab::_create_pyraminx_tab() {
    QVBoxLayout* stack = _add_page(fixed("🔺 Pyraminx"), QStringLiteral("page_pyraminx"), &page_pyraminx);
    // This page keeps the margins of the style rather than the 20 px of the others.
    stack->unsetContentsMargins();
    stack->addWidget(_color_group("pyraminx"));
    stack->addWidget(_move_speed_group("pyraminx"));
    stack->addWidget(_gap_group("pyraminx"));
    stack->addWidget(_view_angle_group("pyraminx"));
    stack->addWidget(_keymap_group("pyraminx"));
    stack->addWidget(_notation_help_group("pyraminx"));
    stack->addStretch();
}

// ---- groups

QWidget* SettingsTab::_color_group(const std::string& type) {
    const bool cube = type == "cube";
    const QString title = cube ? korvane::tr("settings_cube_colors")
                               : ps::display_name(type) + QLatin1Char(' ') + korvane::tr("settings_face_colors");
    QGroupBox* box = group_box(title, QStringLiteral("group_colors_%1").arg(qs(type)));
    auto* grid = new QGridLayout(box);
    grid->setSpacing(cube ? 15 : 10);
    for (const ps::FaceCell& cell : ps::face_cells(type)) {
        const std::string face = cell.face;
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(plain_label(korvane::tr(cell.label_key) + QLatin1Char(':')));
        QPushButton* button = push_button(QString(), QStringLiteral("btn_color_%1_%2").arg(qs(type), qs(face)));
        button->setFixedSize(60, 30);
        row->addWidget(button);
        row->addStretch();
        grid->addWidget(holder, cell.row, cell.col);
        if (cube) {
            color_buttons[face] = button;
            connect(button, &QPushButton::clicked, this, [this, face] { _pick_color(face); });
        } else {
            puzzle_color_buttons[type][face] = button;
            connect(button, &QPushButton::clicked, this, [this, type, face] { _pick_puzzle_color(type, face); });
        }
    }
    _repaint_color_buttons(type);
    QPushButton* reset = push_button(korvane::tr("settings_reset_colors"), QStringLiteral("btn_reset_colors_%1").arg(qs(type)));
    grid->addWidget(reset, ps::reset_row(type), 0, 1, 2);
    if (cube)
        connect(reset, &QPushButton::clicked, this, [this] { _reset_colors(); });
    else
        connect(reset, &QPushButton::clicked, this, [this, type] { _reset_puzzle_colors(type); });
    return box;
}

QWidget* SettingsTab::_preview_group() {
    QGroupBox* box = group_box(korvane::tr("settings_preview"), QStringLiteral("group_preview"));
    auto* v = new QVBoxLayout(box);
    // Saved view settings off: dragging it turns it, and nothing it does is written.
    preview_canvas = new Cube3DCanvas(3, false);
    preview_canvas->setObjectName(QStringLiteral("preview_canvas"));
    preview_canvas->setFixedSize(150, 150);
    v->addWidget(preview_canvas, 0, Qt::AlignCenter);
    return box;
}

QWidget* SettingsTab::_view_angle_group(const std::string& type) {
    const bool cube = type == "cube";
    QGroupBox* box = group_box(korvane::tr(cube ? "settings_cube_orientation" : "settings_3d_view_orientation"),
                               QStringLiteral("group_view_angles_%1").arg(qs(type)));
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    QDoubleSpinBox* x = double_spin(QStringLiteral("spin_rot_x_%1").arg(qs(type)), -180.0, 180.0, 5.0,
                                    angle_field(settings, type, true));
    QDoubleSpinBox* y = double_spin(QStringLiteral("spin_rot_y_%1").arg(qs(type)), -180.0, 180.0, 5.0,
                                    angle_field(settings, type, false));
    spin_rot_x[type] = x;
    spin_rot_y[type] = y;
    grid->addWidget(plain_label(korvane::tr("settings_rot_x")), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(plain_label(korvane::tr("settings_rot_y")), 1, 0);
    grid->addWidget(y, 1, 1);
    QPushButton* reset = push_button(korvane::tr(cube ? "settings_reset_orientation" : "settings_reset_view"),
                                     QStringLiteral("btn_reset_view_%1").arg(qs(type)));
    grid->addWidget(reset, 2, 0, 1, 2);

    if (cube) {
        orientation_preview = new Cube3DCanvas(3, false);
        orientation_preview->setObjectName(QStringLiteral("orientation_preview"));
        orientation_preview->setFixedSize(120, 120);
        orientation_preview->view_rot_x = settings.cube_3d_default_rot_x;
        orientation_preview->view_rot_y = settings.cube_3d_default_rot_y;
        grid->addWidget(orientation_preview, 0, 2, 3, 1);
        grid->addWidget(_note_label(korvane::tr("settings_orientation_note")), 3, 0, 1, 3);
        connect(x, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_default_rot_x_changed);
        connect(y, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_default_rot_y_changed);
        connect(reset, &QPushButton::clicked, this, &SettingsTab::_reset_cube_orientation);
    } else if (type == "square1") {
        connect(x, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_sq1_default_rot_x_changed);
        connect(y, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_sq1_default_rot_y_changed);
        connect(reset, &QPushButton::clicked, this, &SettingsTab::_reset_sq1_orientation);
    } else if (type == "skewb") {
        connect(x, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_skewb_default_rot_x_changed);
        connect(y, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_skewb_default_rot_y_changed);
        connect(reset, &QPushButton::clicked, this, &SettingsTab::_reset_skewb_orientation);
    } else {
        connect(x, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_pyraminx_default_rot_x_changed);
        connect(y, &QDoubleSpinBox::valueChanged, this, &SettingsTab::_on_pyraminx_default_rot_y_changed);
        connect(reset, &QPushButton::clicked, this, &SettingsTab::_reset_pyraminx_orientation);
    }
    return box;
}

QWidget* SettingsTab::_keymap_group(const std::string& type) {
    static const std::map<std::string, const char*> keys = {{"cube", "settings_reset_cube_keymap"},
                                                            {"square1", "settings_reset_sq1_keymap"},
                                                            {"skewb", "settings_reset_skewb_keymap"},
                                                            {"pyraminx", "settings_reset_pyraminx_keymap"}};
    QGroupBox* box = group_box(korvane::tr("settings_keyboard_mapping"), QStringLiteral("group_keymap_%1").arg(qs(type)));
    auto* v = new QVBoxLayout(box);
    QPushButton* reset = push_button(korvane::tr(keys.at(type)), QStringLiteral("btn_reset_keymap_%1").arg(qs(type)));
    v->addWidget(reset);
    v->addWidget(_note_label(korvane::tr("settings_keymap_note")));
    connect(reset, &QPushButton::clicked, this, [this, type] { _reset_keymap(type); });
    return box;
}

QWidget* SettingsTab::_move_speed_group(const std::string& type) {
    QGroupBox* box = group_box(korvane::tr("settings_move_speed"), QStringLiteral("group_move_speed_%1").arg(qs(type)));
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    grid->addWidget(plain_label(korvane::tr("settings_move_speed_label")), 0, 0);
    QDoubleSpinBox* spin = double_spin(QStringLiteral("spin_move_speed_%1").arg(qs(type)), 0.01, 1.0, 0.01,
                                       settings.get_puzzle_move_speed(type));
    spin_move_speed[type] = spin;
    grid->addWidget(spin, 0, 1);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, type](double v) { _on_puzzle_speed_changed(type, v); });
    return box;
}

QWidget* SettingsTab::_gap_group(const std::string& type) {
    QGroupBox* box = group_box(korvane::tr("settings_gap"), QStringLiteral("group_gap_%1").arg(qs(type)));
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    grid->addWidget(plain_label(korvane::tr("settings_gap_label")), 0, 0);
    QDoubleSpinBox* spin = double_spin(QStringLiteral("spin_piece_gap_%1").arg(qs(type)), 0.0, 0.5, 0.01,
                                       settings.puzzle_piece_gaps.value_or(type, 0.0));
    spin_piece_gap[type] = spin;
    grid->addWidget(spin, 0, 1);
    grid->addWidget(_note_label(korvane::tr("settings_gap_note")), 1, 0, 1, 2);
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, type](double v) { _on_puzzle_gap_changed(type, v); });
    return box;
}

QWidget* SettingsTab::_sq1_rotation_group() {
    QGroupBox* box = group_box(korvane::tr("settings_sq1_settings"), QStringLiteral("group_sq1_settings"));
    auto* v = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->addWidget(plain_label(korvane::tr("settings_sq1_rotation")));
    edit_sq1_rotation = new QLineEdit;
    edit_sq1_rotation->setObjectName(QStringLiteral("edit_sq1_rotation"));
    edit_sq1_rotation->setPlaceholderText(TranslationManager::current_lang() == "ja" ? fixed("例: z (180度回転)")
                                                                                       : fixed("e.g. z (180°)"));
    edit_sq1_rotation->setText(qs(settings.square1_initial_rotation));
    row->addWidget(edit_sq1_rotation);
    v->addLayout(row);
    v->addWidget(_note_label(korvane::tr("settings_sq1_rotation_note")));
    connect(edit_sq1_rotation, &QLineEdit::textChanged, this, &SettingsTab::_on_sq1_rotation_changed);
    return box;
}

QWidget* SettingsTab::_skewb_notation_group() {
    QGroupBox* box = group_box(korvane::tr("settings_notation_mode"), QStringLiteral("group_skewb_notation"));
    auto* v = new QVBoxLayout(box);
    skewb_notation_group = new QButtonGroup(this);
    skewb_notation_group->setExclusive(true);
    radio_skewb_wca = new QRadioButton(korvane::tr("skewb_notation_wca"));
    radio_skewb_wca->setObjectName(QStringLiteral("radio_skewb_wca"));
    radio_skewb_sarah = new QRadioButton(korvane::tr("skewb_notation_sarah"));
    radio_skewb_sarah->setObjectName(QStringLiteral("radio_skewb_sarah"));
    skewb_notation_group->addButton(radio_skewb_wca, 0);
    skewb_notation_group->addButton(radio_skewb_sarah, 1);
    v->addWidget(radio_skewb_wca);
    v->addWidget(radio_skewb_sarah);
    // Anything but "sarah" reads as WCA, as the model reads it; the store keeps it.
    (settings.skewb_notation_mode == "sarah" ? radio_skewb_sarah : radio_skewb_wca)->setChecked(true);
    v->addWidget(_note_label(korvane::tr("settings_skewb_notation_note")));
    connect(skewb_notation_group, &QButtonGroup::idToggled, this, &SettingsTab::_on_skewb_notation_changed);
    return box;
}

QWidget* SettingsTab::_notation_help_group(const std::string& type) {
    QGroupBox* box = group_box(ps::display_name(type) + QLatin1Char(' ') + korvane::tr("settings_notation_mode"),
                               QStringLiteral("group_notation_help_%1").arg(qs(type)));
    auto* v = new QVBoxLayout(box);
    QLabel* help = plain_label(ps::notation_help(type, TranslationManager::current_lang()));
    help->setObjectName(QStringLiteral("lbl_notation_help_%1").arg(qs(type)));
    help->setWordWrap(true);
    help->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _theme_label(help, QStringLiteral("color: %1;"), "#CCC", "#333");
    v->addWidget(help);
    return box;
}

// ---- colours

void SettingsTab::_repaint_color_buttons(const std::string& type) {
    if (type == "cube") {
        for (auto& [face, button] : color_buttons) button->setStyleSheet(ps::color_button_style(settings.get_color(face)));
        return;
    }
    auto page = puzzle_color_buttons.find(type);
    if (page == puzzle_color_buttons.end()) return;
    // Defaults overlaid with the stored colours: what the puzzle's views draw.
    const FaceColorMap colors = settings.get_puzzle_colors(type);
    for (auto& [face, button] : page->second)
        button->setStyleSheet(ps::color_button_style(colors.value_or(face, SettingsValues::UNKNOWN_COLOR)));
}

void SettingsTab::_pick_color(const std::string& face) {
    const auto chosen = prompts().get_color(this, QColor(ps::shown_color(settings.get_color(face))),
                                            ps::color_dialog_title("cube", face));
    if (!chosen) return;
    const auto name = ps::stored_color_name(*chosen);
    if (!name || !settings.cube_colors.contains(face)) return;
    settings.set_color(face, *name);  // saves
    _repaint_color_buttons("cube");
    _refresh_preview();
    emit settings_changed();
}

void SettingsTab::_reset_colors() {
    if (!confirmed(this, ps::reset_colors_question("cube"))) return;
    settings.reset_colors();  // saves
    _repaint_color_buttons("cube");
    _refresh_preview();
    emit settings_changed();
}

void SettingsTab::_pick_puzzle_color(const std::string& type, const std::string& face) {
    const FaceColorMap colors = settings.get_puzzle_colors(type);
    const auto chosen = prompts().get_color(this, QColor(ps::shown_color(colors.value_or(face, SettingsValues::UNKNOWN_COLOR))),
                                            ps::color_dialog_title(type, face));
    if (!chosen) return;
    const auto name = ps::stored_color_name(*chosen);
    // The store takes only faces the puzzle's map holds; nothing else is announced.
    const FaceColorMap* stored = settings.puzzle_colors.get(type);
    if (!name || !stored || !stored->contains(face)) return;
    settings.set_puzzle_color(type, face, *name);  // saves
    _repaint_color_buttons(type);
    emit settings_changed();
}

void SettingsTab::_reset_puzzle_colors(const std::string& type) {
    if (!confirmed(this, ps::reset_colors_question(type))) return;
    settings.reset_puzzle_colors(type);  // saves
    _repaint_color_buttons(type);
    emit settings_changed();
}

void SettingsTab::_refresh_preview() {
    if (!preview_canvas) return;
    preview_canvas->base_stickers = preview_canvas->_init_geometry();
    preview_canvas->reset();  // refills every sticker from the cube colours and repaints
}

// ---- speed and gap

void SettingsTab::_on_puzzle_speed_changed(const std::string& type, double seconds) {
    // The views read the turn time at their next turn: nothing to announce.
    settings.set_puzzle_move_speed(type, seconds);  // saves
}

void SettingsTab::_on_puzzle_gap_changed(const std::string& type, double gap) {
    settings.puzzle_piece_gaps.insert_or_assign(type, gap);
    settings.save_settings();
    if (type == "cube") _refresh_preview();
    emit settings_changed();
}

// ---- view angles

void SettingsTab::_on_default_rot_x_changed(double degrees) {
    settings.cube_3d_default_rot_x = degrees;
    orientation_preview->view_rot_x = degrees;
    orientation_preview->update();
    // The graphic-mode view takes it at the next announcement or its next right-click.
    settings.save_settings();
}

void SettingsTab::_on_default_rot_y_changed(double degrees) {
    settings.cube_3d_default_rot_y = degrees;
    orientation_preview->view_rot_y = degrees;
    orientation_preview->update();
    settings.save_settings();
}

void SettingsTab::_reset_cube_orientation() {
    if (!confirmed(this, ps::reset_view_question("cube"))) return;
    settings.cube_3d_default_rot_x = ps::RESET_ROT_X;
    settings.cube_3d_default_rot_y = ps::RESET_ROT_Y;
    settings.save_settings();
    // A spin box that showed another value runs its handler, which stores the same value.
    spin_rot_x["cube"]->setValue(ps::RESET_ROT_X);
    spin_rot_y["cube"]->setValue(ps::RESET_ROT_Y);
    orientation_preview->view_rot_x = ps::RESET_ROT_X;
    orientation_preview->view_rot_y = ps::RESET_ROT_Y;
    orientation_preview->update();
    prompts().information(this, ps::DONE_TITLE, ps::reset_cube_view_done());
}

void SettingsTab::_store_puzzle_angle(const std::string& type, bool x_axis, double degrees) {
    angle_field(settings, type, x_axis) = degrees;
    _save_and_announce();
}

void SettingsTab::_on_sq1_default_rot_x_changed(double degrees) { _store_puzzle_angle("square1", true, degrees); }
void SettingsTab::_on_sq1_default_rot_y_changed(double degrees) { _store_puzzle_angle("square1", false, degrees); }
void SettingsTab::_on_skewb_default_rot_x_changed(double degrees) { _store_puzzle_angle("skewb", true, degrees); }
void SettingsTab::_on_skewb_default_rot_y_changed(double degrees) { _store_puzzle_angle("skewb", false, degrees); }
void SettingsTab::_on_pyraminx_default_rot_x_changed(double degrees) { _store_puzzle_angle("pyraminx", true, degrees); }
void SettingsTab::_on_pyraminx_default_rot_y_changed(double degrees) { _store_puzzle_angle("pyraminx", false, degrees); }

void SettingsTab::_reset_puzzle_orientation(const std::string& type) {
    if (!confirmed(this, ps::reset_view_question(type))) return;
    angle_field(settings, type, true) = ps::RESET_ROT_X;
    angle_field(settings, type, false) = ps::RESET_ROT_Y;
    settings.save_settings();
    spin_rot_x[type]->setValue(ps::RESET_ROT_X);
    spin_rot_y[type]->setValue(ps::RESET_ROT_Y);
    emit settings_changed();
}

void SettingsTab::_reset_sq1_orientation() { _reset_puzzle_orientation("square1"); }
void SettingsTab::_reset_skewb_orientation() { _reset_puzzle_orientation("skewb"); }
void SettingsTab::_reset_pyraminx_orientation() { _reset_puzzle_orientation("pyraminx"); }

// ---- Square-1 offset, Skewb notation, key maps

void SettingsTab::_on_sq1_rotation_changed(const QString& text) {
    // Not checked: tokens the Square-1 model does not take are ignored when a view
    // applies them. The views apply it at their next reset.
    settings.square1_initial_rotation = text.trimmed().toStdString();
    settings.save_settings();
}

void SettingsTab::_on_skewb_notation_changed(int, bool checked) {
    if (!checked) return;
    settings.skewb_notation_mode = radio_skewb_sarah->isChecked() ? "sarah" : "wca";
    _save_and_announce();
}

void SettingsTab::_reset_keymap(const std::string& type) {
    if (!confirmed(this, ps::reset_keymap_question(type))) return;
    // The 3x3x3 map for the cube; the other sizes keep theirs. The on-screen keyboard
    // looks its maps up each time, so nothing is announced.
    settings.reset_key_map(3, type);  // saves
    prompts().information(this, ps::DONE_TITLE, ps::reset_keymap_done(type));
}

// ---- refresh_all

void SettingsTab::_refresh_colors_and_speeds() {
    _repaint_color_buttons("cube");
    for (const char* type : {"cube", "square1", "skewb"})
        spin_move_speed.at(type)->setValue(settings.get_puzzle_move_speed(type));
}

void SettingsTab::_refresh_previews_and_angles() {
    _refresh_preview();
    spin_rot_x.at("cube")->setValue(settings.cube_3d_default_rot_x);
    spin_rot_y.at("cube")->setValue(settings.cube_3d_default_rot_y);
    orientation_preview->view_rot_x = settings.cube_3d_default_rot_x;
    orientation_preview->view_rot_y = settings.cube_3d_default_rot_y;
    orientation_preview->update();
    for (const char* type : {"square1", "skewb"}) {
        spin_rot_x.at(type)->setValue(angle_field(settings, type, true));
        spin_rot_y.at(type)->setValue(angle_field(settings, type, false));
    }
}

}  // namespace korvane
