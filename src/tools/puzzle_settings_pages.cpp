/*
 * Builds the settings page of one puzzle type out of group boxes and keeps their controls in step
 * with the shared settings object. The constructor picks the groups by type, and each group fills
 * its controls from the stored values before connecting them, so that opening the page saves
 * nothing. From then on a change is stored and saved by its handler at once, with no apply step.
 * The handlers emit settings_changed for colours, the piece gap, the Skewb notation and the angles
 * of puzzles other than the cube; turn time, key maps, the Square-1 offset and the cube's angles
 * are saved silently. The refresh methods go the other way, from the store into the same boxes,
 * and can therefore set the handlers off again.
 */
#include "tools/puzzle_settings_pages.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "tools/puzzle_settings_texts.h"
#include "tools/settings_widgets.h"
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


// The button is made without a parent, so nothing owns it until the caller adds it to a layout
// that sits on a widget. The spin boxes from double_spin work the same way.
QPushButton* page_push_button(const QString& text, const QString& object_name) {
    auto* button = new QPushButton(text);
    button->setObjectName(object_name);
    return button;
}

// Builds a two-decimal box that already shows its value when the caller connects it, so the first
// valueChanged a handler sees comes from a later change.
QDoubleSpinBox* double_spin(const QString& object_name, double lo, double hi, double step, double value) {
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(object_name);
    // The range has to be set before the value: Qt's default range is 0 to 99.99, so a stored
    // angle of -30 would otherwise be cut to 0 and stay there.
    spin->setRange(lo, hi);
    spin->setSingleStep(step);
    spin->setDecimals(2);
    spin->setValue(value);  // clamped to the range; the store keeps what it holds
    return spin;
}

// The stored default angle of a puzzle type's views.
double& angle_field(SettingsValues& s, const std::string& puzzle_type, bool x_axis) {
    // Returns a reference into the settings object, so the same call serves for reading and for
    // assigning; "skewb" with x_axis true gives skewb_3d_default_rot_x. A type that matches none
    // of the three names ends at the cube's fields, so a misspelt type would change the cube's
    // angles without any error.
    if (puzzle_type == "square1") return x_axis ? s.square1_3d_default_rot_x : s.square1_3d_default_rot_y;
    if (puzzle_type == "skewb") return x_axis ? s.skewb_3d_default_rot_x : s.skewb_3d_default_rot_y;
    if (puzzle_type == "pyraminx") return x_axis ? s.pyraminx_3d_default_rot_x : s.pyraminx_3d_default_rot_y;
    return x_axis ? s.cube_3d_default_rot_x : s.cube_3d_default_rot_y;
}

// Only Yes counts as consent. With any other answer the reset methods return before they touch the
// store.
bool confirmed(QWidget* parent, const QString& text) {
    return prompts().question(parent, ps::CONFIRM_TITLE, text) == QMessageBox::Yes;
}

}  // namespace

// ---- the page

PuzzleSettingsPage::PuzzleSettingsPage(const std::string& puzzle_type, QWidget* parent)
    : SettingsPage(QStringLiteral("page_%1").arg(qs(puzzle_type)), parent), _type(puzzle_type) {
    // The order of the addWidget calls is the order on screen. Each branch includes the view-angle
    // and move-speed groups, which is why the reset and refresh methods use those spin boxes
    // without a null check. The two cube canvases are made for the cube alone, so code that
    // reaches them has to test the type or the pointer first.
    QVBoxLayout* stack = this->stack();
    if (_type == "cube") {
        stack->addWidget(_color_group());
        stack->addWidget(_preview_group());
        stack->addWidget(_view_angle_group());
        stack->addWidget(_keymap_group());
        stack->addWidget(_move_speed_group());
        stack->addWidget(_gap_group());
    } else if (_type == "square1") {
        stack->addWidget(_sq1_rotation_group());
        stack->addWidget(_view_angle_group());
        stack->addWidget(_color_group());
        stack->addWidget(_move_speed_group());
        stack->addWidget(_gap_group());
        stack->addWidget(_keymap_group());
        stack->addWidget(_notation_help_group());
    } else if (_type == "skewb") {
        stack->addWidget(_color_group());
        stack->addWidget(_skewb_notation_group());
        stack->addWidget(_move_speed_group());
        stack->addWidget(_gap_group());
        stack->addWidget(_view_angle_group());
        stack->addWidget(_keymap_group());
        stack->addWidget(_notation_help_group());
    } else {
        // This page keeps the margins of the style rather than the 20 px of the others.
        stack->unsetContentsMargins();
        stack->addWidget(_color_group());
        stack->addWidget(_move_speed_group());
        stack->addWidget(_gap_group());
        stack->addWidget(_view_angle_group());
        stack->addWidget(_keymap_group());
        stack->addWidget(_notation_help_group());
    }
    // The stretch takes up the spare height, so the groups stay at the top instead of spreading
    // out on a tall window.
    stack->addStretch();
}

// ---- groups

QWidget* PuzzleSettingsPage::_color_group() {
    const std::string& type = _type;
    const bool cube = _is_cube();
    const QString name = ps::display_name(type);
    // The text function captures copies of cube and name, not the local variables themselves, so
    // it can still be called after this method has returned.
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_colors_%1").arg(qs(type))), [cube, name] {
        return cube ? korvane::tr("settings_cube_colors") : name + QLatin1Char(' ') + korvane::tr("settings_face_colors");
    });
    auto* grid = new QGridLayout(box);
    grid->setSpacing(cube ? 15 : 10);
    for (const ps::FaceCell& cell : ps::face_cells(type)) {
        // The face is copied out of the table because the click handler needs it long after the
        // loop ends. The label key below is copied only as a pointer, so the text it points to has
        // to outlive the label.
        const std::string face = cell.face;
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        const char* label_key = cell.label_key;
        row->addWidget(texts().bind(plain_label(QString()), [label_key] { return korvane::tr(label_key) + QLatin1Char(':'); }));
        QPushButton* button = page_push_button(QString(), QStringLiteral("btn_color_%1_%2").arg(qs(type), qs(face)));
        button->setFixedSize(60, 30);
        row->addWidget(button);
        row->addStretch();
        grid->addWidget(holder, cell.row, cell.col);
        _color_buttons[face] = button;
        connect(button, &QPushButton::clicked, this, [this, face] { _pick_color(face); });
    }
    // Has to follow the loop, since it walks _color_buttons, which the loop fills. Until then the
    // buttons have neither text nor colour.
    _repaint_color_buttons();
    QPushButton* reset =
        texts().bind(page_push_button(QString(), QStringLiteral("btn_reset_colors_%1").arg(qs(type))), "settings_reset_colors");
    // Takes one row and two columns, on the row that the face table's layout leaves for it.
    grid->addWidget(reset, ps::reset_row(type), 0, 1, 2);
    connect(reset, &QPushButton::clicked, this, &PuzzleSettingsPage::_reset_colors);
    return box;
}

QWidget* PuzzleSettingsPage::_preview_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_preview")), "settings_preview");
    auto* v = new QVBoxLayout(box);
    // Saved view settings off: dragging it turns it, and nothing it does is written.
    _preview_canvas = new Cube3DCanvas(3, false);
    _preview_canvas->setObjectName(QStringLiteral("preview_canvas"));
    _preview_canvas->setFixedSize(150, 150);
    v->addWidget(_preview_canvas, 0, Qt::AlignCenter);
    return box;
}

QWidget* PuzzleSettingsPage::_view_angle_group() {
    const std::string& type = _type;
    const bool cube = _is_cube();
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_view_angles_%1").arg(qs(type))),
                                  cube ? "settings_cube_orientation" : "settings_3d_view_orientation");
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    QDoubleSpinBox* x = double_spin(QStringLiteral("spin_rot_x_%1").arg(qs(type)), -180.0, 180.0, 5.0,
                                    angle_field(settings, type, true));
    QDoubleSpinBox* y = double_spin(QStringLiteral("spin_rot_y_%1").arg(qs(type)), -180.0, 180.0, 5.0,
                                    angle_field(settings, type, false));
    // Kept as members because the reset and the tab's refresh write into these boxes later.
    _spin_rot_x = x;
    _spin_rot_y = y;
    grid->addWidget(texts().bind(plain_label(QString()), "settings_rot_x"), 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(texts().bind(plain_label(QString()), "settings_rot_y"), 1, 0);
    grid->addWidget(y, 1, 1);
    QPushButton* reset = texts().bind(page_push_button(QString(), QStringLiteral("btn_reset_view_%1").arg(qs(type))),
                                      cube ? "settings_reset_orientation" : "settings_reset_view");
    grid->addWidget(reset, 2, 0, 1, 2);

    // The preview is created before the signals are connected because _on_angle_changed uses it
    // without a check for the cube. It takes the stored angles directly, as no handler has run
    // yet. It stands in column 2 beside rows 0 to 2, and the note runs under all three columns.
    if (cube) {
        _orientation_preview = new Cube3DCanvas(3, false);
        _orientation_preview->setObjectName(QStringLiteral("orientation_preview"));
        _orientation_preview->setFixedSize(120, 120);
        _orientation_preview->view_rot_x = settings.cube_3d_default_rot_x;
        _orientation_preview->view_rot_y = settings.cube_3d_default_rot_y;
        grid->addWidget(_orientation_preview, 0, 2, 3, 1);
        grid->addWidget(texts().bind(note_label(QString()), "settings_orientation_note"), 3, 0, 1, 3);
    }
    // Connecting only now protects stored values outside the range: with 200 in the store the box
    // shows 180, and an earlier connection would have saved 180 just because the page was opened.
    connect(x, &QDoubleSpinBox::valueChanged, this, [this](double v) { _on_angle_changed(true, v); });
    connect(y, &QDoubleSpinBox::valueChanged, this, [this](double v) { _on_angle_changed(false, v); });
    connect(reset, &QPushButton::clicked, this, &PuzzleSettingsPage::_reset_orientation);
    return box;
}

QWidget* PuzzleSettingsPage::_keymap_group() {
    const std::string& type = _type;
    // Needs an entry for each type a page is made for. The constructor's last branch accepts any
    // other name, but keys.at() below throws std::out_of_range for a type that is not listed here.
    static const std::map<std::string, const char*> keys = {{"cube", "settings_reset_cube_keymap"},
                                                            {"square1", "settings_reset_sq1_keymap"},
                                                            {"skewb", "settings_reset_skewb_keymap"},
                                                            {"pyraminx", "settings_reset_pyraminx_keymap"}};
    QGroupBox* box =
        texts().bind(group_box(QString(), QStringLiteral("group_keymap_%1").arg(qs(type))), "settings_keyboard_mapping");
    auto* v = new QVBoxLayout(box);
    QPushButton* reset =
        texts().bind(page_push_button(QString(), QStringLiteral("btn_reset_keymap_%1").arg(qs(type))), keys.at(type));
    v->addWidget(reset);
    v->addWidget(texts().bind(note_label(QString()), "settings_keymap_note"));
    connect(reset, &QPushButton::clicked, this, &PuzzleSettingsPage::_reset_keymap);
    return box;
}

QWidget* PuzzleSettingsPage::_move_speed_group() {
    const std::string& type = _type;
    QGroupBox* box =
        texts().bind(group_box(QString(), QStringLiteral("group_move_speed_%1").arg(qs(type))), "settings_move_speed");
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    grid->addWidget(texts().bind(plain_label(QString()), "settings_move_speed_label"), 0, 0);
    // The lower bound of 0.01 means a turn time of zero cannot be entered here.
    QDoubleSpinBox* spin = double_spin(QStringLiteral("spin_move_speed_%1").arg(qs(type)), 0.01, 1.0, 0.01,
                                       settings.get_puzzle_move_speed(type));
    _spin_move_speed = spin;
    grid->addWidget(spin, 0, 1);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &PuzzleSettingsPage::_on_speed_changed);
    return box;
}

QWidget* PuzzleSettingsPage::_gap_group() {
    const std::string& type = _type;
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_gap_%1").arg(qs(type))), "settings_gap");
    auto* grid = new QGridLayout(box);
    grid->setSpacing(10);
    grid->addWidget(texts().bind(plain_label(QString()), "settings_gap_label"), 0, 0);
    // A type with no stored gap shows 0.0, and nothing is written for it until the user changes
    // the box.
    QDoubleSpinBox* spin = double_spin(QStringLiteral("spin_piece_gap_%1").arg(qs(type)), 0.0, 0.5, 0.01,
                                       settings.puzzle_piece_gaps.value_or(type, 0.0));
    grid->addWidget(spin, 0, 1);
    grid->addWidget(texts().bind(note_label(QString()), "settings_gap_note"), 1, 0, 1, 2);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &PuzzleSettingsPage::_on_gap_changed);
    return box;
}

QWidget* PuzzleSettingsPage::_sq1_rotation_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_sq1_settings")), "settings_sq1_settings");
    auto* v = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->addWidget(texts().bind(plain_label(QString()), "settings_sq1_rotation"));
    auto* edit_sq1_rotation = new QLineEdit;
    edit_sq1_rotation->setObjectName(QStringLiteral("edit_sq1_rotation"));
    texts().bind(edit_sq1_rotation, [] {
        return TranslationManager::current_lang() == "ja" ? fixed("例: z (180度回転)") : fixed("e.g. z (180°)");
    });
    // Set before textChanged is connected, so showing the stored text does not save it again.
    edit_sq1_rotation->setText(qs(settings.square1_initial_rotation));
    row->addWidget(edit_sq1_rotation);
    v->addLayout(row);
    v->addWidget(texts().bind(note_label(QString()), "settings_sq1_rotation_note"));
    connect(edit_sq1_rotation, &QLineEdit::textChanged, this, &PuzzleSettingsPage::_on_sq1_rotation_changed);
    return box;
}

QWidget* PuzzleSettingsPage::_skewb_notation_group() {
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_skewb_notation")), "settings_notation_mode");
    auto* v = new QVBoxLayout(box);
    // A button group is not a widget and no layout takes it over, so the page is made its parent
    // and deletes it.
    auto* skewb_notation_group = new QButtonGroup(this);
    skewb_notation_group->setExclusive(true);
    auto* radio_skewb_wca = texts().bind(new QRadioButton, "skewb_notation_wca");
    radio_skewb_wca->setObjectName(QStringLiteral("radio_skewb_wca"));
    auto* radio_skewb_sarah = texts().bind(new QRadioButton, "skewb_notation_sarah");
    radio_skewb_sarah->setObjectName(QStringLiteral("radio_skewb_sarah"));
    skewb_notation_group->addButton(radio_skewb_wca, 0);
    skewb_notation_group->addButton(radio_skewb_sarah, 1);
    v->addWidget(radio_skewb_wca);
    v->addWidget(radio_skewb_sarah);
    // Anything but "sarah" reads as WCA, as the model reads it; the store keeps it.
    (settings.skewb_notation_mode == "sarah" ? radio_skewb_sarah : radio_skewb_wca)->setChecked(true);
    // The handler reads this button to tell the two modes apart, so it has to be set before the
    // connection below.
    _radio_skewb_sarah = radio_skewb_sarah;
    v->addWidget(texts().bind(note_label(QString()), "settings_skewb_notation_note"));
    // Connected after the initial check on purpose. A stored mode that is neither name checks the
    // WCA button, and with the handler already attached that alone would overwrite the stored text
    // with "wca".
    connect(skewb_notation_group, &QButtonGroup::idToggled, this, &PuzzleSettingsPage::_on_skewb_notation_changed);
    return box;
}

QWidget* PuzzleSettingsPage::_notation_help_group() {
    const std::string& type = _type;
    const QString name = ps::display_name(type);
    QGroupBox* box = texts().bind(group_box(QString(), QStringLiteral("group_notation_help_%1").arg(qs(type))),
                                  [name] { return name + QLatin1Char(' ') + korvane::tr("settings_notation_mode"); });
    auto* v = new QVBoxLayout(box);
    // The capture copies the string although type is a reference here, so the text function does
    // not depend on this method's locals.
    QLabel* help = texts().bind(plain_label(QString()), [type] { return ps::notation_help(type, TranslationManager::current_lang()); });
    help->setObjectName(QStringLiteral("lbl_notation_help_%1").arg(qs(type)));
    help->setWordWrap(true);
    // A fixed-pitch font gives each character the same width, so text aligned with spaces keeps
    // its columns.
    help->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    theme_label(help, QStringLiteral("color: %1;"), "#CCC", "#333");
    v->addWidget(help);
    return box;
}

// ---- colours

void PuzzleSettingsPage::_repaint_color_buttons() {
    // The cube's colours are kept apart from the other puzzles' and are read face by face. This
    // only restyles the buttons; saving and announcing are left to the callers.
    if (_is_cube()) {
        for (auto& [face, button] : _color_buttons) button->setStyleSheet(ps::color_button_style(settings.get_color(face)));
        return;
    }
    // Defaults overlaid with the stored colours: what the puzzle's views draw.
    const FaceColorMap colors = settings.get_puzzle_colors(_type);
    // A face found neither in the defaults nor in the store is drawn in UNKNOWN_COLOR, so its
    // button still gets a style.
    for (auto& [face, button] : _color_buttons)
        button->setStyleSheet(ps::color_button_style(colors.value_or(face, SettingsValues::UNKNOWN_COLOR)));
}

// Opens the colour dialog on the face's current colour and stores the answer. A cancelled dialog,
// a colour without a storable name or a face the store does not hold ends the method with nothing
// changed. On success the colour is saved before settings_changed goes out, so a listener that
// reads the settings finds the new one.
void PuzzleSettingsPage::_pick_color(const std::string& face) {
    if (_is_cube()) {
        const auto chosen = prompts().get_color(this, QColor(ps::shown_color(settings.get_color(face))),
                                                ps::color_dialog_title("cube", face));
        if (!chosen) return;
        const auto name = ps::stored_color_name(*chosen);
        if (!name || !settings.cube_colors.contains(face)) return;
        settings.set_color(face, *name);  // saves
        _repaint_color_buttons();
        _refresh_preview();
        emit settings_changed();
        return;
    }
    // This map includes the defaults, so finding a face in it does not show that the store holds
    // that face. That is why puzzle_colors itself is looked up again before writing.
    const FaceColorMap colors = settings.get_puzzle_colors(_type);
    const auto chosen = prompts().get_color(this, QColor(ps::shown_color(colors.value_or(face, SettingsValues::UNKNOWN_COLOR))),
                                            ps::color_dialog_title(_type, face));
    if (!chosen) return;
    const auto name = ps::stored_color_name(*chosen);
    // The store takes only faces the puzzle's map holds; nothing else is announced.
    const FaceColorMap* stored = settings.puzzle_colors.get(_type);
    if (!name || !stored || !stored->contains(face)) return;
    settings.set_puzzle_color(_type, face, *name);  // saves
    _repaint_color_buttons();
    emit settings_changed();
}

void PuzzleSettingsPage::_reset_colors() {
    if (!confirmed(this, ps::reset_colors_question(_type))) return;
    if (_is_cube())
        settings.reset_colors();  // saves
    else
        settings.reset_puzzle_colors(_type);  // saves
    // The buttons read their colours from the store, so the repaint has to come after the reset.
    _repaint_color_buttons();
    if (_is_cube()) _refresh_preview();
    emit settings_changed();
}

void PuzzleSettingsPage::_refresh_preview() {
    // Only the cube page has this canvas, so on the others the call does nothing.
    if (!_preview_canvas) return;
    // Colour and gap changes both end up here. The sticker geometry is rebuilt first so that the
    // reset below works on the new stickers, not the old ones.
    _preview_canvas->base_stickers = _preview_canvas->_init_geometry();
    _preview_canvas->reset();  // refills every sticker from the cube colours and repaints
}

// ---- speed and gap

void PuzzleSettingsPage::_on_speed_changed(double seconds) {
    // The views read the turn time at their next turn: nothing to announce.
    settings.set_puzzle_move_speed(_type, seconds);  // saves
}

// Writes straight into the map, so it has to save by itself. It runs for each value the box passes
// through: typing 0.25 stores 0.2 and then 0.25, with a save and an announcement each time.
void PuzzleSettingsPage::_on_gap_changed(double gap) {
    settings.puzzle_piece_gaps.insert_or_assign(_type, gap);
    settings.save_settings();
    if (_is_cube()) _refresh_preview();
    emit settings_changed();
}

// ---- view angles

void PuzzleSettingsPage::_on_angle_changed(bool x_axis, double degrees) {
    // Only the axis that changed is written; the other keeps its stored value, even one its box
    // cannot show.
    angle_field(settings, _type, x_axis) = degrees;
    // Puzzles other than the cube have no preview on this page, so they leave here, before the
    // preview pointer is used.
    if (!_is_cube()) {
        save_and_announce();
        return;
    }
    (x_axis ? _orientation_preview->view_rot_x : _orientation_preview->view_rot_y) = degrees;
    _orientation_preview->update();
    // The graphic-mode view takes it at the next announcement or its next right-click.
    settings.save_settings();
}

// Both angles are stored before either box is touched. For the other puzzles the first box's
// handler announces at once, and a listener would otherwise read the new x angle together with the
// old y angle.
void PuzzleSettingsPage::_reset_orientation() {
    if (!confirmed(this, ps::reset_view_question(_type))) return;
    angle_field(settings, _type, true) = ps::RESET_ROT_X;
    angle_field(settings, _type, false) = ps::RESET_ROT_Y;
    settings.save_settings();
    // A spin box that showed another value runs its handler, which stores the same value.
    _spin_rot_x->setValue(ps::RESET_ROT_X);
    _spin_rot_y->setValue(ps::RESET_ROT_Y);
    if (!_is_cube()) {
        emit settings_changed();
        return;
    }
    // Set directly as well, because a box that already shows the reset value emits no signal and
    // its handler would leave the preview as it was.
    _orientation_preview->view_rot_x = ps::RESET_ROT_X;
    _orientation_preview->view_rot_y = ps::RESET_ROT_Y;
    _orientation_preview->update();
    prompts().information(this, ps::DONE_TITLE, ps::reset_cube_view_done());
}

// ---- Square-1 offset, Skewb notation, key maps

void PuzzleSettingsPage::_on_sq1_rotation_changed(const QString& text) {
    // Not checked: tokens the Square-1 model does not take are ignored when a view
    // applies them. The views apply it at their next reset.
    settings.square1_initial_rotation = text.trimmed().toStdString();
    // Runs on each edit, so typing z2 saves "z" and then "z2". Trimming affects only the stored
    // text; the field keeps the spaces the user typed.
    settings.save_settings();
}

// A switch between the radio buttons toggles both, so this is called twice, once for the button
// going off and once for the one coming on. Ignoring the first call gives one save and one
// announcement per switch.
void PuzzleSettingsPage::_on_skewb_notation_changed(int, bool checked) {
    if (!checked) return;
    settings.skewb_notation_mode = _radio_skewb_sarah->isChecked() ? "sarah" : "wca";
    save_and_announce();
}

// Asks first, because the reset replaces the user's own key assignments; the closing message
// appears only once the default map has been saved.
void PuzzleSettingsPage::_reset_keymap() {
    if (!confirmed(this, ps::reset_keymap_question(_type))) return;
    // The 3x3x3 map for the cube; the other sizes keep theirs. The on-screen keyboard
    // looks its maps up each time, so nothing is announced.
    settings.reset_key_map(3, _type);  // saves
    prompts().information(this, ps::DONE_TITLE, ps::reset_keymap_done(_type));
}

// ---- the tab's refresh

void PuzzleSettingsPage::refresh_colors_and_speed() {
    if (_is_cube()) _repaint_color_buttons();
    // Setting the value the box already shows emits nothing. A different one runs
    // _on_speed_changed, which saves the number as the box shows it, limited to 0.01 to 1.0.
    if (_type != "pyraminx") _spin_move_speed->setValue(settings.get_puzzle_move_speed(_type));
}

void PuzzleSettingsPage::refresh_previews_and_angles() {
    if (_type == "pyraminx") return;
    if (_is_cube()) _refresh_preview();
    // A changed value runs _on_angle_changed, so this refresh can write to the store: with 200
    // stored and 30 in the box, the box goes to 180 and 180 is saved. For puzzles other than the
    // cube each axis that changes is also announced, so one refresh can emit settings_changed
    // twice.
    _spin_rot_x->setValue(angle_field(settings, _type, true));
    _spin_rot_y->setValue(angle_field(settings, _type, false));
    if (!_is_cube()) return;
    // Needed even though the handler updates the preview, because it may not have run: with 200
    // stored and 180 already in the box, setValue changes nothing, the store keeps 200 and the
    // preview takes 200 from here.
    _orientation_preview->view_rot_x = settings.cube_3d_default_rot_x;
    _orientation_preview->view_rot_y = settings.cube_3d_default_rot_y;
    _orientation_preview->update();
}

}  // namespace korvane
