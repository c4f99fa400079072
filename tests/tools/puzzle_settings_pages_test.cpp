/*
 * Checks the puzzle pages of the settings tab at three depths: the text and colour helpers without
 * widgets, the built pages with their controls, and 3D views that react to a change. The page
 * tests share a fixture that points the settings singleton at a file in a temporary folder, builds
 * the tab on it and counts the change signals. A user action travels from a control into the
 * settings object, on to the file and, for some controls, out again as settings_changed, which a
 * live view answers by resetting. The settings instance has to be in place before the tab is built
 * and has to outlive it.
 */
#include "tools/puzzle_settings_texts.h"
#include "tools/settings_tab.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using json = nlohmann::json;
using test::ScriptedPrompts;
using test::TempDataDir;
namespace ps = puzzle_settings;

// ---- the texts and checks without widgets

TEST(PuzzleSettingsTexts, colour_grid_cells_per_puzzle) {
    // Flattens each cell to "face@row,col" so that one vector comparison covers the faces, their
    // order and their positions together.
    auto cells = [](const char* type) {
        std::vector<std::string> out;
        for (const ps::FaceCell& c : ps::face_cells(type))
            out.push_back(std::string(c.face) + "@" + std::to_string(c.row) + "," + std::to_string(c.col));
        return out;
    };
    // Two columns filled row by row: the third face, F, starts row 1 and the sixth, R, ends row 2.
    const std::vector<std::string> six = {"U@0,0", "D@0,1", "F@1,0", "B@1,1", "L@2,0", "R@2,1"};
    EXPECT_EQ(cells("cube"), six);
    EXPECT_EQ(cells("square1"), six);
    EXPECT_EQ(cells("skewb"), six);
    EXPECT_EQ(cells("pyraminx"), (std::vector<std::string>{"F@0,0", "L@0,1", "R@1,0", "D@1,1"}));
    // The reset row is the first one below the grid: six faces fill rows 0 to 2, giving 3, and
    // four faces fill rows 0 and 1, giving 2.
    EXPECT_EQ(ps::reset_row("cube"), 3);
    EXPECT_EQ(ps::reset_row("pyraminx"), 2);
}

// The cube is the special case here: its colour question and colour dialog leave the puzzle name
// out, while its key-map question includes it in both languages. The other puzzles are named in
// each text tested.
TEST(PuzzleSettingsTexts, question_and_message_texts_name_the_puzzle) {
    struct Case {
        const char* name;
        QString actual;
        const char* expected;
    };
    const Case cases[] = {
        {"cube colours", ps::reset_colors_question("cube"), "色をデフォルトにリセットしますか？\nReset colors to default?"},
        {"skewb colours", ps::reset_colors_question("skewb"),
         "Skewbの色をデフォルトにリセットしますか？\nReset Skewb colors to default?"},
        {"cube key map", ps::reset_keymap_question("cube"),
         "キューブ / Cubeのキーボードマッピングをデフォルトにリセットしますか？\nReset キューブ / Cube keyboard mapping to default?"},
        {"square1 key map done", ps::reset_keymap_done("square1"),
         "Square-1のキーマッピングをリセットしました。\nSquare-1 keyboard mapping has been reset."},
        {"cube view", ps::reset_view_question("cube"),
         "3Dキューブの初期向きをデフォルトにリセットしますか？\nReset 3D cube default orientation?"},
        {"cube view done", ps::reset_cube_view_done(), "初期向きをリセットしました。\n3D cube default orientation has been reset."},
        {"pyraminx view", ps::reset_view_question("pyraminx"),
         "Pyraminxの3D視点をデフォルトにリセットしますか？\nReset Pyraminx 3D view orientation?"},
        {"cube dialog", ps::color_dialog_title("cube", "R"), "Select Color for R"},
        {"skewb dialog", ps::color_dialog_title("skewb", "F"), "Select Color for skewb F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected texts are UTF-8 literals with Japanese characters, so they must be decoded
        // with fromUtf8; a Latin-1 conversion would turn each of those characters into several
        // wrong ones.
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    }
}

// A chosen colour is stored as "#rrggbb"; a stored text reaches a button's style sheet
// only as a colour Qt reads, so a hand-edited file cannot add style rules.
TEST(PuzzleSettingsTexts, colours_are_checked_before_they_are_stored_or_shown) {
    EXPECT_EQ(ps::stored_color_name(QColor(255, 0, 0)), std::optional<std::string>("#ff0000"));
    // Alpha 10 is dropped, because the stored form has room for just the three colour channels.
    EXPECT_EQ(ps::stored_color_name(QColor(0xAB, 0xCD, 0xEF, 10)), std::optional<std::string>("#abcdef"));
    // A default-constructed QColor is invalid, and nullopt tells the caller that there is nothing
    // to store.
    EXPECT_EQ(ps::stored_color_name(QColor()), std::nullopt);

    struct Case {
        const char* stored;
        const char* shown;
    };
    // Readable input is normalised to lower-case hex, so "#FF0000" and the name "red" both show as
    // "#ff0000". Unreadable input falls back to grey "#808080": the empty text, five hex digits (a
    // length Qt does not accept), and a colour followed by extra style rules.
    const Case cases[] = {
        {"#FF0000", "#ff0000"},
        {"#00dd00", "#00dd00"},
        {"red", "#ff0000"},
        {"", "#808080"},
        {"#12345", "#808080"},
        {"#000000; } QWidget { background-image: url(x)", "#808080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ps::shown_color(c.stored), QString::fromLatin1(c.shown));
        // The style is compared as a whole string, so nothing from the stored text can reach it
        // except through the checked colour.
        EXPECT_EQ(ps::color_button_style(c.stored),
                  QStringLiteral("background-color: %1; border: 1px solid #555;").arg(QString::fromLatin1(c.shown)));
    }
}

// Skewb's first and last lines are the same in both languages, while Square-1 and Pyraminx have
// translated ones. The fixed line counts catch a line lost or added in a single language.
TEST(PuzzleSettingsTexts, notation_help_by_puzzle_and_language) {
    struct Case {
        const char* type;
        const char* lang;
        int lines;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"square1", "en", 9, "Basic Notation:", "  (-2,3) - Top CCW 60°, bottom CW 90°"},
        {"square1", "ja", 9, "基本記法:", "  (-2,3) - 上段を反時計回りに60°、下段を時計回りに90°"},
        {"skewb", "en", 11, "【WCA Notation (FCN)】", "  B / B' - Back-Left-Down (DBL) CW / CCW"},
        {"skewb", "ja", 11, "【WCA Notation (FCN)】", "  B / B' - Back-Left-Down (DBL) CW / CCW"},
        {"pyraminx", "en", 11, "Notation (Upper: 2 layers, Lower: tip only):", "※ Hold Shift for tip-only rotations"},
        {"pyraminx", "ja", 11, "記法 (大文字: 2層、小文字: 先端のみ):", "※ Shiftを押しながらで先端のみの回転"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.lang);
        // split keeps empty parts by default, so the blank separator line counts towards the total
        // and can be looked for below.
        const QStringList lines = ps::notation_help(c.type, c.lang).split(QLatin1Char('\n'));
        // Stops at a wrong count, since comparing the first and last lines of a text with another
        // shape would just add noise.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), QString::fromUtf8(c.first));
        EXPECT_EQ(lines.back(), QString::fromUtf8(c.last));
        // The empty line before the examples or the second notation.
        EXPECT_TRUE(lines.contains(QString()));
    }
    // The cube has no help text, which matches its page having no notation help group.
    EXPECT_TRUE(ps::notation_help("cube", "en").isEmpty());
}

// ---- the pages

// A settings file in a temporary data folder, the tab built on it, the two signals
// counted (the tab's own and the settings object's, which the main window listens to)
// and the prompts answered from a script.
class PuzzlePagesTest : public testing::Test {
protected:
    // The members are built before this body runs, so dir already exists when settings_path() uses
    // it. English is chosen before any tab is built because the tests compare English titles and
    // help texts.
    PuzzlePagesTest() {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(settings_path());
    }
    // The tab goes first, while the settings instance it works on still exists. The language is
    // set back to "ja" because it is static state that outlives the fixture.
    ~PuzzlePagesTest() override {
        _tab.reset();
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    QString settings_path() const { return dir.file(QStringLiteral("data/app_settings.json")); }
    SettingsManager& settings() const { return SettingsManager::instance(); }

    // Writes the file first and then resets the instance, so that the new instance loads this
    // content. Call it before make_tab, because the settings spy is attached to the instance that
    // is current at that moment.
    void start_with_file(const json& content) {
        dir.write_file(QStringLiteral("data/app_settings.json"), QByteArray::fromStdString(content.dump(4)));
        SettingsManager::reset_instance_for_tests(settings_path());
    }
    QByteArray file_bytes() const { return dir.read_file(QStringLiteral("data/app_settings.json")); }
    // Gives a null json when nothing has been saved yet, since parsing empty text would throw.
    // Calling at() with a key on that null value throws, so callers that use it rely on an earlier
    // save.
    json file_json() const {
        const QByteArray bytes = file_bytes();
        return bytes.isEmpty() ? json() : json::parse(bytes.toStdString());
    }

    // Builds the tab, then attaches both spies, so the counts start after construction. Showing it
    // at a fixed size lets the layouts run before tests read widget sizes or send mouse events. A
    // test that calls this in a loop resets _tab itself before the next settings instance is
    // installed.
    SettingsTab& make_tab() {
        _tab = std::make_unique<SettingsTab>();
        _tab_spy = std::make_unique<QSignalSpy>(_tab.get(), &SettingsTab::settings_changed);
        _settings_spy = std::make_unique<QSignalSpy>(&settings(), &SettingsManager::settings_changed);
        _tab->resize(900, 700);
        _tab->show();
        return *_tab;
    }

    // Searches all descendants by object name. A miss is recorded as a failure but still returns
    // null and does not end the test, so a caller that may go on must check the pointer.
    template <typename T>
    T* child(const QString& name) const {
        T* found = _tab->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    template <typename T>
    T* child(const char* name) const {
        return child<T>(QString::fromLatin1(name));
    }
    // Works for push buttons and radio buttons alike. click() runs the connected handlers before
    // it returns, prompts included, so answers have to be queued beforehand and results can be
    // read straight afterwards.
    void click(const char* name) const {
        if (auto* b = child<QAbstractButton>(name)) b->click();
    }
    // The Cube page's two views; null (and a failure) when missing.
    Cube3DCanvas* canvas(const char* name) const {
        // dynamic_cast passes a null pointer through as null, so a missing widget is reported
        // twice: once by child and once here.
        auto* found = dynamic_cast<Cube3DCanvas*>(child<QWidget>(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A spin box clamps the value to its range and emits valueChanged just when the result differs
    // from what it shows. Setting the value already shown therefore runs no handler, saves nothing
    // and announces nothing.
    void set_spin(const char* name, double v) const {
        if (auto* s = child<QDoubleSpinBox>(name)) s->setValue(v);
    }
    int announcements() const { return static_cast<int>(_tab_spy->count()); }
    int window_announcements() const { return static_cast<int>(_settings_spy->count()); }
    void clear_spies() {
        _tab_spy->clear();
        _settings_spy->clear();
    }

    // The object names of a page's groups, top to bottom.
    QStringList group_order(QWidget* page) const {
        QStringList names;
        auto* stack = qobject_cast<QScrollArea*>(page)->widget()->layout();
        // Layout items such as stretches have no widget and are skipped, so the list holds the
        // groups alone. The page itself must be a scroll area whose inner widget has a layout.
        for (int i = 0; i < stack->count(); ++i)
            if (QWidget* w = stack->itemAt(i)->widget()) names << w->objectName();
        return names;
    }

    // Declared first and so destroyed last: the folder is still there while the other members go
    // away.
    TempDataDir dir;
    std::unique_ptr<SettingsTab> _tab;
    std::unique_ptr<QSignalSpy> _tab_spy;
    // Tests expect this count to equal the tab's own count after each action, because both signals
    // should report the same change.
    std::unique_ptr<QSignalSpy> _settings_spy;
};

// The lists are compared whole, so a missing, extra or moved group fails. The order differs
// between pages: Square-1 opens with its own settings, while the other three open with their
// colours.
TEST_F(PuzzlePagesTest, groups_stand_in_page_order_with_their_titles) {
    make_tab();
    EXPECT_EQ(group_order(child<QWidget>("page_cube")),
              (QStringList{"group_colors_cube", "group_preview", "group_view_angles_cube", "group_keymap_cube",
                           "group_move_speed_cube", "group_gap_cube"}));
    EXPECT_EQ(group_order(child<QWidget>("page_square1")),
              (QStringList{"group_sq1_settings", "group_view_angles_square1", "group_colors_square1",
                           "group_move_speed_square1", "group_gap_square1", "group_keymap_square1",
                           "group_notation_help_square1"}));
    EXPECT_EQ(group_order(child<QWidget>("page_skewb")),
              (QStringList{"group_colors_skewb", "group_skewb_notation", "group_move_speed_skewb", "group_gap_skewb",
                           "group_view_angles_skewb", "group_keymap_skewb", "group_notation_help_skewb"}));
    EXPECT_EQ(group_order(child<QWidget>("page_pyraminx")),
              (QStringList{"group_colors_pyraminx", "group_move_speed_pyraminx", "group_gap_pyraminx",
                           "group_view_angles_pyraminx", "group_keymap_pyraminx", "group_notation_help_pyraminx"}));

    struct Title {
        const char* group;
        const char* title;
    };
    const Title titles[] = {
        {"group_colors_cube", "Cube Face Colors"},
        {"group_colors_square1", "Square-1 Face Colors"},
        {"group_colors_pyraminx", "Pyraminx Face Colors"},
        {"group_view_angles_cube", "3D Cube Default Orientation"},
        {"group_view_angles_skewb", "3D View Default Orientation"},
        {"group_notation_help_pyraminx", "Pyraminx Notation Mode"},
        {"group_skewb_notation", "Notation Mode"},
        {"group_sq1_settings", "Square-1 Settings"},
    };
    for (const Title& t : titles) {
        SCOPED_TRACE(t.group);
        EXPECT_EQ(child<QGroupBox>(t.group)->title(), QString::fromUtf8(t.title));
    }

    // The colour grids: each button in its cell, 60 x 30; the reset across the row below.
    for (const char* type : ps::PAGE_TYPES) {
        SCOPED_TRACE(type);
        auto* grid = qobject_cast<QGridLayout*>(child<QGroupBox>(QStringLiteral("group_colors_%1").arg(type))->layout());
        ASSERT_NE(grid, nullptr);
        // The cube grid uses a spacing of 15 and the other three use 10.
        EXPECT_EQ(grid->spacing(), std::string(type) == "cube" ? 15 : 10);
        for (const ps::FaceCell& cell : ps::face_cells(type)) {
            auto* button = child<QPushButton>(QStringLiteral("btn_color_%1_%2").arg(type, cell.face));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->size(), QSize(60, 30));
            // A colour button sits inside a holder widget, and the holder is what the grid
            // contains; looking up the button itself would give -1. The reset button below is
            // placed in the grid directly.
            const int index = grid->indexOf(button->parentWidget());
            // getItemPosition leaves its outputs alone for an index that is not in the grid, so
            // starting at -1 makes a missing item fail the comparisons that follow.
            int row = -1, col = -1, rows = 0, cols = 0;
            grid->getItemPosition(index, &row, &col, &rows, &cols);
            EXPECT_EQ(row, cell.row) << cell.face;
            EXPECT_EQ(col, cell.col) << cell.face;
        }
        int row = -1, col = -1, rows = 0, cols = 0;
        grid->getItemPosition(grid->indexOf(child<QPushButton>(QStringLiteral("btn_reset_colors_%1").arg(type))), &row,
                              &col, &rows, &cols);
        EXPECT_EQ(row, ps::reset_row(type));
        // The reset button spans both columns of the grid.
        EXPECT_EQ(cols, 2);
    }
    // The loop above proves that the expected buttons exist; this count proves there are no more,
    // for example a U or B button left over from the six-face layout.
    EXPECT_EQ(child<QWidget>("page_pyraminx")
                  ->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^btn_color_pyraminx_")))
                  .size(),
              4);
    EXPECT_EQ(canvas("preview_canvas")->size(), QSize(150, 150));
    EXPECT_EQ(canvas("orientation_preview")->size(), QSize(120, 120));
    EXPECT_FALSE(canvas("preview_canvas")->uses_saved_settings());
    EXPECT_FALSE(canvas("orientation_preview")->uses_saved_settings());

    // Notation help: plain text in a fixed-pitch font, the colour of the mode.
    auto* help = child<QLabel>("lbl_notation_help_square1");
    // The tab takes the language from the translation manager, which the fixture set to "en".
    EXPECT_EQ(help->text(), ps::notation_help("square1", "en"));
    EXPECT_EQ(help->textFormat(), Qt::PlainText);
    EXPECT_TRUE(help->wordWrap());
    EXPECT_TRUE(help->styleSheet().contains(QStringLiteral("#CCC")));
    // The placeholder is separate from the value: the field starts with "z" and shows this hint
    // when it is emptied.
    EXPECT_EQ(child<QLineEdit>("edit_sq1_rotation")->placeholderText(), QString::fromUtf8("e.g. z (180°)"));
}

// What a settings file holds is what the controls show; values outside a control's
// range or choices show clamped or as the default, and building writes nothing.
TEST_F(PuzzlePagesTest, building_shows_the_stored_values_and_writes_nothing) {
    struct Case {
        const char* name;
        json file;
        const char* cube_r;       // shown on the cube R button
        const char* skewb_f;      // shown on the Skewb F button
        double cube_speed;
        double skewb_gap;
        double cube_rot_x;
        double pyraminx_rot_y;
        const char* sq1_offset;
        bool sarah;
    };
    // The third case traces the limits: speed 5.0 shows as 1.0, gap 0.9 as 0.5, angle 400 as 180
    // and -999 as -180. An unreadable colour shows as grey, and the unknown mode "fcn" checks the
    // WCA button, not Sarah. The first case gives the values used when the file holds no settings.
    const Case cases[] = {
        {"first_start", json::object(), "#ff0000", "#00ff00", 0.08, 0.0, 25.0, -45.0, "z", true},
        {"stored",
         {{"cube_colors", {{"R", "#AA0000"}}},
          {"puzzle_colors", {{"skewb", {{"F", "#123456"}}}}},
          {"puzzle_move_speeds", {{"cube", 0.25}}},
          {"puzzle_piece_gaps", {{"skewb", 0.12}}},
          {"cube_3d_default_rot_x", -60.0},
          {"pyraminx_3d_default_rot_y", 15.0},
          {"square1_initial_rotation", "x y"},
          {"skewb_notation_mode", "wca"}},
         "#aa0000", "#123456", 0.25, 0.12, -60.0, 15.0, "x y", false},
        {"outside_the_controls",
         {{"cube_colors", {{"R", "not a colour"}}},
          {"puzzle_move_speeds", {{"cube", 5.0}}},
          {"puzzle_piece_gaps", {{"skewb", 0.9}}},
          {"cube_3d_default_rot_x", 400.0},
          {"pyraminx_3d_default_rot_y", -999.0},
          {"skewb_notation_mode", "fcn"}},
         "#808080", "#00ff00", 1.0, 0.5, 180.0, -180.0, "z", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_file(c.file);
        // Read before the tab exists, so a save made while the controls are being filled would
        // show up as a difference.
        const QByteArray before = file_bytes();
        make_tab();
        EXPECT_TRUE(child<QPushButton>("btn_color_cube_R")->styleSheet().contains(QString::fromLatin1(c.cube_r)));
        EXPECT_TRUE(child<QPushButton>("btn_color_skewb_F")->styleSheet().contains(QString::fromLatin1(c.skewb_f)));
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_move_speed_cube")->value(), c.cube_speed);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_piece_gap_skewb")->value(), c.skewb_gap);
        // The spin box clamps but the orientation preview below does not: with 400 stored, the box
        // shows 180 and the preview is turned to 400.
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_rot_x_cube")->value(), c.cube_rot_x);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_rot_y_pyraminx")->value(), c.pyraminx_rot_y);
        EXPECT_EQ(child<QLineEdit>("edit_sq1_rotation")->text(), QString::fromUtf8(c.sq1_offset));
        EXPECT_EQ(child<QRadioButton>("radio_skewb_sarah")->isChecked(), c.sarah);
        EXPECT_EQ(child<QRadioButton>("radio_skewb_wca")->isChecked(), !c.sarah);
        // The orientation preview shows the stored angles, the colour preview the fixed start.
        EXPECT_DOUBLE_EQ(canvas("orientation_preview")->view_rot_x, c.file.value("cube_3d_default_rot_x", 25.0));
        EXPECT_DOUBLE_EQ(canvas("preview_canvas")->view_rot_x, 30.0);
        EXPECT_DOUBLE_EQ(canvas("preview_canvas")->view_rot_y, -45.0);

        EXPECT_EQ(file_bytes(), before);
        // Filling the controls changes their values and could run their change handlers; none of
        // that may surface as a user change once the tab is up.
        EXPECT_EQ(announcements(), 0);
        // Values outside a control's choices stay in the store until the user changes them.
        EXPECT_EQ(settings().skewb_notation_mode, c.file.value("skewb_notation_mode", std::string("sarah")));
        EXPECT_DOUBLE_EQ(settings().cube_3d_default_rot_x, c.file.value("cube_3d_default_rot_x", 25.0));
        // Destroys the tab before the next case replaces the settings instance it was built on.
        _tab.reset();
    }
}

// One user action on each control: what the settings file holds afterwards, how many
// times the change is announced, and which prompts were shown. Each step follows the
// one above it.
TEST_F(PuzzlePagesTest, each_control_stores_saves_and_announces_as_its_table_says) {
    struct Expect {
        // A JSON pointer into the saved file. In "/key_maps_by_size/4/J" the 4 is an object key,
        // not an array index.
        const char* pointer;
        json value;
    };
    struct Step {
        const char* name;
        // Handed out in order to the prompts that ask for something. An invalid QVariant stands
        // for a cancelled dialog; information messages need no entry.
        std::vector<QVariant> answers;
        std::function<void()> act;
        // When this is empty, the file must stay the same byte for byte, instead of being checked
        // value by value.
        std::vector<Expect> file;
        // Applies to both signals, the tab's and the settings object's.
        int announcements;
        QStringList prompts;  // "kind|title" of each prompt shown
    };
    const QVariant yes = int(QMessageBox::Yes);
    const QVariant no = int(QMessageBox::No);
    const QString confirm = QStringLiteral("question|確認 / Confirm");
    const QString done = QStringLiteral("information|完了 / Done");

    // Seeds maps that differ from the defaults. "J" is customised for both 3 and 4, so the later
    // cube reset can be seen to restore the first and leave the second.
    start_with_file({{"key_maps_by_size", {{"4", {{"J", "Rw"}}}, {"3", {{"J", "L"}}}}}, {"square1_key_map", {{"A", "/"}}}});
    make_tab();
    ASSERT_EQ(settings().key_maps_by_size.at(3).at("J"), "L");
    const std::string default_3x3_j = SettingsValues::DEFAULT_KEY_MAPS_BY_SIZE().at(3).at("J");
    // Guards the reset step: if the default were also "L", a reset that did nothing would pass.
    ASSERT_NE(default_3x3_j, "L");
    // clear() already counts as an edit and is saved, and so is each key typed. The steps that use
    // this check the text left at the end.
    auto type_offset = [this](const char* text) {
        QLineEdit* edit = child<QLineEdit>("edit_sq1_rotation");
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    };
    // The steps share one tab and one file, so moving one changes what later ones should find.
    // Letter case matters: a picked red is saved as "#ff0000" and the default as "#FF0000", which
    // tells a reset from a colour left alone. The Pyraminx view reset announces twice: X moves
    // from -5 to 30 and runs its handler, Y is already -45 and stays silent, then the reset itself
    // announces.
    const std::vector<Step> steps = {
        {"pick_cube_red", {QColor(255, 0, 0)}, [this] { click("btn_color_cube_R"); },
         {{"/cube_colors/R", "#ff0000"}, {"/puzzle_colors/cube/R", "#ff0000"}}, 1,
         {"color|Select Color for R"}},
        {"pick_cancelled", {QVariant()}, [this] { click("btn_color_cube_U"); }, {}, 0, {"color|Select Color for U"}},
        {"cube_colour_reset_no", {no}, [this] { click("btn_reset_colors_cube"); }, {}, 0, {confirm}},
        {"cube_colour_reset_yes", {yes}, [this] { click("btn_reset_colors_cube"); }, {{"/cube_colors/R", "#FF0000"}}, 1,
         {confirm}},
        {"pick_skewb_front", {QColor(0x12, 0x34, 0x56)}, [this] { click("btn_color_skewb_F"); },
         {{"/puzzle_colors/skewb/F", "#123456"}}, 1, {"color|Select Color for skewb F"}},
        {"pick_pyraminx_down", {QColor(Qt::white)}, [this] { click("btn_color_pyraminx_D"); },
         {{"/puzzle_colors/pyraminx/D", "#ffffff"}}, 1, {"color|Select Color for pyraminx D"}},
        {"skewb_colour_reset_yes", {yes}, [this] { click("btn_reset_colors_skewb"); },
         {{"/puzzle_colors/skewb/F", "#00FF00"}, {"/puzzle_colors/pyraminx/D", "#ffffff"}}, 1, {confirm}},
        {"cube_speed", {}, [this] { set_spin("spin_move_speed_cube", 0.3); }, {{"/puzzle_move_speeds/cube", 0.3}}, 0, {}},
        {"pyraminx_speed", {}, [this] { set_spin("spin_move_speed_pyraminx", 0.5); },
         {{"/puzzle_move_speeds/pyraminx", 0.5}}, 0, {}},
        {"cube_gap", {}, [this] { set_spin("spin_piece_gap_cube", 0.1); }, {{"/puzzle_piece_gaps/cube", 0.1}}, 1, {}},
        {"square1_gap", {}, [this] { set_spin("spin_piece_gap_square1", 0.2); }, {{"/puzzle_piece_gaps/square1", 0.2}},
         1, {}},
        {"cube_angle_x", {}, [this] { set_spin("spin_rot_x_cube", 40.0); }, {{"/cube_3d_default_rot_x", 40.0}}, 0, {}},
        {"cube_angle_y", {}, [this] { set_spin("spin_rot_y_cube", -10.0); }, {{"/cube_3d_default_rot_y", -10.0}}, 0, {}},
        {"square1_angle_x", {}, [this] { set_spin("spin_rot_x_square1", 45.0); }, {{"/square1_3d_default_rot_x", 45.0}},
         1, {}},
        {"skewb_angle_y", {}, [this] { set_spin("spin_rot_y_skewb", 10.0); }, {{"/skewb_3d_default_rot_y", 10.0}}, 1, {}},
        {"pyraminx_angle_x", {}, [this] { set_spin("spin_rot_x_pyraminx", -5.0); },
         {{"/pyraminx_3d_default_rot_x", -5.0}}, 1, {}},
        {"cube_view_reset_no", {no}, [this] { click("btn_reset_view_cube"); }, {{"/cube_3d_default_rot_x", 40.0}}, 0,
         {confirm}},
        // Stores 30 / -45 (not the first-start 25 / -30), shows the done message, and
        // announces nothing.
        {"cube_view_reset_yes", {yes}, [this] { click("btn_reset_view_cube"); },
         {{"/cube_3d_default_rot_x", 30.0}, {"/cube_3d_default_rot_y", -45.0}}, 0, {confirm, done}},
        {"cube_view_reset_again", {yes}, [this] { click("btn_reset_view_cube"); },
         {{"/cube_3d_default_rot_x", 30.0}, {"/cube_3d_default_rot_y", -45.0}}, 0, {confirm, done}},
        // 45 -> 30 runs the X handler (one announcement), -55 -> -45 the Y handler
        // (another), then the reset announces.
        {"square1_view_reset_yes", {yes}, [this] { click("btn_reset_view_square1"); },
         {{"/square1_3d_default_rot_x", 30.0}, {"/square1_3d_default_rot_y", -45.0}}, 3, {confirm}},
        {"square1_view_reset_again", {yes}, [this] { click("btn_reset_view_square1"); },
         {{"/square1_3d_default_rot_x", 30.0}}, 1, {confirm}},
        {"pyraminx_view_reset_yes", {yes}, [this] { click("btn_reset_view_pyraminx"); },
         {{"/pyraminx_3d_default_rot_x", 30.0}, {"/pyraminx_3d_default_rot_y", -45.0}}, 2, {confirm}},
        {"square1_offset_trimmed", {}, [&] { type_offset("  z "); }, {{"/square1_initial_rotation", "z"}}, 0, {}},
        {"square1_offset_two_moves", {}, [&] { type_offset("x y"); }, {{"/square1_initial_rotation", "x y"}}, 0, {}},
        {"skewb_wca", {}, [this] { click("radio_skewb_wca"); }, {{"/skewb_notation_mode", "wca"}}, 1, {}},
        {"skewb_wca_again", {}, [this] { click("radio_skewb_wca"); }, {{"/skewb_notation_mode", "wca"}}, 0, {}},
        {"skewb_sarah", {}, [this] { click("radio_skewb_sarah"); }, {{"/skewb_notation_mode", "sarah"}}, 1, {}},
        {"cube_keymap_reset_no", {no}, [this] { click("btn_reset_keymap_cube"); }, {}, 0, {confirm}},
        // The 3x3x3 map comes back; the customised 4x4x4 map stays.
        {"cube_keymap_reset_yes", {yes}, [this] { click("btn_reset_keymap_cube"); },
         {{"/key_maps_by_size/4/J", "Rw"}, {"/key_maps_by_size/3/J", default_3x3_j}}, 0, {confirm, done}},
        {"square1_keymap_reset_yes", {yes}, [this] { click("btn_reset_keymap_square1"); },
         {{"/square1_key_map/A", "y'"}}, 0, {confirm, done}},
    };

    // The file as each announcement found it: always already saved.
    std::vector<json> at_announcement;
    // The connection is direct, so the file is read in the middle of the emit and not after the
    // whole action is over. That is what exposes a change announced before it was saved.
    QObject::connect(_tab.get(), &SettingsTab::settings_changed, _tab.get(),
                     [&] { at_announcement.push_back(file_json()); });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A fresh script for each step, so shown() lists the prompts of this step alone.
        ScriptedPrompts prompts;
        for (const QVariant& a : step.answers) prompts.answer(a);
        // The tab is shared, so the counts left by the previous step must go before this one acts.
        clear_spies();
        at_announcement.clear();
        const QByteArray before = file_bytes();
        step.act();

        EXPECT_EQ(announcements(), step.announcements);
        // The main window listens to the settings object and not to the tab, so an announcement
        // missing there would leave its views stale.
        EXPECT_EQ(window_announcements(), step.announcements);
        QStringList shown;
        for (const auto& p : prompts.shown()) shown << p.kind + QLatin1Char('|') + p.title;
        EXPECT_EQ(shown, step.prompts);
        if (step.file.empty()) {
            EXPECT_EQ(file_bytes(), before);
            continue;
        }
        const json file = file_json();
        for (const Expect& e : step.file) {
            SCOPED_TRACE(e.pointer);
            const json::json_pointer p(e.pointer);
            // Must stop here on a missing key, because at() on a const json throws.
            ASSERT_TRUE(file.contains(p));
            EXPECT_EQ(file.at(p), e.value);
        }
        // Each announcement must find all the values of its step, not just the one whose handler
        // is running. In the first Square-1 view reset, the X handler's announcement already has
        // to see Y at -45, so both angles must be saved before the spin boxes move.
        for (const json& seen : at_announcement)
            for (const Expect& e : step.file) EXPECT_EQ(seen.value(json::json_pointer(e.pointer), json()), e.value);
    }

    // The key-map resets took the defaults of their maps and nothing else.
    const SettingsManager& s = settings();
    // Compares the full map, where the steps looked at one key.
    EXPECT_EQ(s.key_maps_by_size.at(3), SettingsValues::DEFAULT_KEY_MAPS_BY_SIZE().at(3));
    EXPECT_EQ(s.key_maps_by_size.at(4).at("J"), "Rw");
    EXPECT_EQ(s.square1_key_map, SettingsValues::DEFAULT_SQUARE1_KEY_MAP());
    // The general key map was not customised in the start file, so it must still equal its
    // defaults after the other maps were reset.
    EXPECT_EQ(s.key_map, SettingsValues::DEFAULT_KEY_MAP());
}

// The Square-1 offset saves at every keystroke, trimmed, and announces nothing.
TEST_F(PuzzlePagesTest, square1_offset_saves_at_each_keystroke) {
    make_tab();
    QLineEdit* edit = child<QLineEdit>("edit_sq1_rotation");
    // Removes the initial "z" so that the saved texts below come from the typed keys alone.
    edit->clear();
    std::vector<std::string> saved;
    // The field grows as " ", " z", " z ", and the trimmed saves are "", "z" and "z".
    for (const char ch : std::string(" z ")) {
        QTest::keyClick(edit, ch);
        saved.push_back(file_json().at("square1_initial_rotation").get<std::string>());
    }
    EXPECT_EQ(saved, (std::vector<std::string>{"", "z", "z"}));
    // The field keeps its spaces although the saved text is trimmed. Writing the trimmed text back
    // would swallow the space in "x y" before the y could be typed.
    EXPECT_EQ(edit->text(), QStringLiteral(" z "));
    EXPECT_EQ(announcements(), 0);
}

// A dialog that hands back no valid colour stores nothing: neither the setting nor the
// button change, and nothing is announced.
TEST_F(PuzzlePagesTest, an_invalid_dialog_colour_is_refused) {
    // An invalid QColor is a different answer from the empty QVariant of a cancelled dialog. Two
    // buttons are pressed because the cube keeps its colours apart from those of the other
    // puzzles.
    make_tab();
    ScriptedPrompts prompts;
    prompts.answer(QColor());
    prompts.answer(QColor());
    const QString style = child<QPushButton>("btn_color_cube_F")->styleSheet();
    click("btn_color_cube_F");
    click("btn_color_square1_F");
    // Shows that both dialogs really opened; without this, buttons that did nothing would pass the
    // rest.
    EXPECT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(settings().get_color("F"), "#00FF00");
    EXPECT_EQ(settings().get_puzzle_color("square1", "F"), "#FFA500");
    EXPECT_EQ(child<QPushButton>("btn_color_cube_F")->styleSheet(), style);
    EXPECT_EQ(announcements(), 0);
    // No file was written at the start, so empty bytes mean that no save took place at all.
    EXPECT_TRUE(file_bytes().isEmpty());
}

// ---- effects on live views

double sticker_width(const std::vector<StickerSlot>& stickers) {
    // The length in 3D of the first edge of the first sticker, so it does not depend on how the
    // view is turned. The list must not be empty.
    const StickerSlot& s = stickers.front();
    return std::hypot(s.verts[1].x - s.verts[0].x, s.verts[1].y - s.verts[0].y, s.verts[1].z - s.verts[0].z);
}

// Collects the colour texts as the view holds them. The comparison is case-sensitive, so "#00FF00"
// and "#00ff00" count as two colours.
std::set<std::string> colours_of(const Puzzle3DCanvas& view) {
    std::set<std::string> out;
    for (const RenderFace& f : view.render_faces()) out.insert(f.color);
    return out;
}

// Adds up the shoelace terms of each drawn polygon at a fixed canvas size. The sum is twice the
// signed area: a unit square gives 2, not 1. It is left undivided because callers just compare two
// sums from the same view.
double drawn_extent(const Puzzle3DCanvas& view) {
    double area = 0.0;
    for (const PuzzleDrawFace& f : view.draw_list(QSize(200, 200))) {
        const auto& p = f.points;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            // The modulo joins the last point back to the first and so closes the polygon.
            const auto& b = p[(i + 1) % p.size()];
            area += a[0] * b[1] - b[0] * a[1];
        }
    }
    return std::abs(area);
}

void right_click(QWidget* view) { QTest::mouseClick(view, Qt::RightButton, {}, QPoint(50, 50)); }

// The Cube page's previews: the colour preview takes a new colour and gap at once, the
// orientation preview follows the angle spin boxes, and neither writes a setting.
TEST_F(PuzzlePagesTest, cube_previews_follow_the_controls_and_write_nothing) {
    make_tab();
    Cube3DCanvas* preview = canvas("preview_canvas");
    Cube3DCanvas* orientation = canvas("orientation_preview");
    ScriptedPrompts prompts;

    prompts.answer(QColor(0x11, 0x22, 0x33));
    click("btn_color_cube_R");
    EXPECT_EQ(preview->model.get_sticker('R', 1, 1), "#112233");

    // Taken at the default gap of 0, which makes it the full sticker width.
    const double before = sticker_width(preview->base_stickers);
    set_spin("spin_piece_gap_cube", 0.1);
    // A gap of 0.1 takes a tenth off the edge, so the new width is 0.9 of the full one.
    EXPECT_NEAR(sticker_width(preview->base_stickers), before * 0.9, 1e-9);

    // These two values are also saved, and the right-click below depends on that: it turns the
    // preview to 50 and -70.
    set_spin("spin_rot_x_cube", 50.0);
    set_spin("spin_rot_y_cube", -70.0);
    EXPECT_DOUBLE_EQ(orientation->view_rot_x, 50.0);
    EXPECT_DOUBLE_EQ(orientation->view_rot_y, -70.0);
    EXPECT_DOUBLE_EQ(preview->view_rot_x, 30.0);  // the colour preview does not follow the angles

    // Dragging either preview and a right-click on it write nothing; the right-click turns
    // it to the stored default angles.
    const QByteArray saved = file_bytes();
    for (Cube3DCanvas* view : {preview, orientation}) {
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(view, QPoint(70, 60));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 60));
    }
    // Confirms that the drag turned the view. Otherwise an unchanged file would say nothing about
    // dragging.
    EXPECT_NE(preview->view_rot_y, -45.0);
    right_click(preview);
    // The target is the stored pair 50 and -70, not the fixed 30 and -45 that this preview started
    // with.
    EXPECT_DOUBLE_EQ(preview->view_rot_x, 50.0);
    EXPECT_DOUBLE_EQ(preview->view_rot_y, -70.0);
    EXPECT_EQ(file_bytes(), saved);

    ScriptedPrompts confirm;
    // One answer is enough: the confirmation takes it, and the done message that follows asks for
    // nothing.
    confirm.answer(int(QMessageBox::Yes));
    click("btn_reset_view_cube");
    EXPECT_DOUBLE_EQ(orientation->view_rot_x, 30.0);
    EXPECT_DOUBLE_EQ(orientation->view_rot_y, -45.0);
}

// A special-puzzle view as the Timer tab holds one: the main window resets it at each
// announcement. Every control of a special page reaches it.
TEST_F(PuzzlePagesTest, special_puzzle_controls_reach_a_live_view) {
    SettingsTab& tab = make_tab();
    // Stands in for the main window by tying a view's reset to the tab's signal. The views are
    // locals, so they are destroyed before the fixture's tab.
    auto view_of = [&](const char* type) {
        auto view = std::make_unique<Puzzle3DCanvas>(type);
        view->resize(200, 200);
        // Captures the raw pointer because the unique_ptr is about to be moved out to the caller;
        // the canvas keeps its address. Passing the view as context ends the connection when the
        // view is destroyed.
        QObject::connect(&tab, &SettingsTab::settings_changed, view.get(), [v = view.get()] { v->reset(); });
        return view;
    };
    auto skewb = view_of("skewb");
    auto square1 = view_of("square1");
    auto pyraminx = view_of("pyraminx");
    ScriptedPrompts prompts;

    // Colour: the view draws the new colour, and the old one no more.
    prompts.answer(QColor(0x12, 0x34, 0x56));
    click("btn_color_skewb_F");
    EXPECT_TRUE(colours_of(*skewb).count("#123456"));
    // The default is held in upper case, so the search has to use the same spelling.
    EXPECT_FALSE(colours_of(*skewb).count("#00FF00"));
    prompts.answer(int(QMessageBox::Yes));
    click("btn_reset_colors_skewb");
    EXPECT_TRUE(colours_of(*skewb).count("#00FF00"));

    // Gap: the pieces are drawn smaller.
    const double full = drawn_extent(*pyraminx);
    set_spin("spin_piece_gap_pyraminx", 0.3);
    // Asks for at least 5 percent less than the full extent, so that a rounding difference cannot
    // pass as a gap.
    EXPECT_LT(drawn_extent(*pyraminx), full * 0.95);

    // Default angles: a right-click turns the view to them.
    set_spin("spin_rot_x_square1", 60.0);
    set_spin("spin_rot_y_square1", 10.0);
    // The angles are read from the settings at the click, so the view needs no call that hands
    // them over.
    right_click(square1.get());
    EXPECT_DOUBLE_EQ(square1->view_rot_x, 60.0);
    EXPECT_DOUBLE_EQ(square1->view_rot_y, 10.0);

    // Turn time: the next turn runs at the new speed (ticks of 16 ms).
    set_spin("spin_move_speed_pyraminx", 0.32);
    // A speed change is saved without an announcement, so no reset reaches the view here; the turn
    // itself has to pick up the new time.
    pyraminx->apply_move("U");
    // One tick of 0.016 s out of a turn of 0.32 s is 0.05 of the turn, so it takes 20 ticks.
    EXPECT_NEAR(pyraminx->anim_speed(), 0.016 / 0.32, 1e-12);

    // Square-1 offset: the next reset applies it.
    const std::vector<RenderFace> with_z = square1->render_faces();
    // Offset edits are saved but not announced, so this test calls reset() itself. An empty offset
    // must give a different starting shape than "z".
    child<QLineEdit>("edit_sq1_rotation")->setText(QString());
    square1->reset();
    EXPECT_NE(square1->render_faces(), with_z);
    child<QLineEdit>("edit_sq1_rotation")->setText(QStringLiteral(" z "));
    square1->reset();
    // Exact equality is possible because a reset rebuilds the shape from the same start and the
    // same trimmed offset.
    EXPECT_EQ(square1->render_faces(), with_z);

    // Skewb notation: "F" is a Sarah corner, not a WCA one.
    click("radio_skewb_sarah");
    // Puts the view halfway through the named turn. It becomes active when the current notation
    // knows the name.
    skewb->set_animation_state("F", 0.5);
    EXPECT_TRUE(skewb->anim_active());
    // Ends the turn, so that the check in the other notation cannot be answered by an animation
    // still running.
    skewb->finish_animation();
    click("radio_skewb_wca");
    skewb->set_animation_state("F", 0.5);
    EXPECT_FALSE(skewb->anim_active());
}

// refresh_all puts the cube colours, three turn speeds and the cube, Square-1 and
// Skewb angles back from the store; the other puzzle controls keep what they show.
TEST_F(PuzzlePagesTest, refresh_all_rereads_its_listed_controls) {
    SettingsTab& tab = make_tab();
    SettingsManager& s = settings();
    // Here the store and the controls agree, so no spin box changes its value, no handler runs and
    // nothing is saved.
    tab.refresh_all();
    EXPECT_EQ(announcements(), 0);
    EXPECT_TRUE(file_bytes().isEmpty());

    // Assigns straight to the settings object, which neither saves nor announces. The controls are
    // now out of date, and the refresh has to bring the listed ones up to date.
    s.cube_colors.insert_or_assign("U", "#010203");
    s.puzzle_move_speeds.insert_or_assign("cube", 0.5);
    s.puzzle_move_speeds.insert_or_assign("skewb", 0.4);
    s.cube_3d_default_rot_x = 70.0;
    s.square1_3d_default_rot_y = 20.0;
    // Left alone by refresh_all:
    s.puzzle_move_speeds.insert_or_assign("pyraminx", 0.9);
    s.pyraminx_3d_default_rot_x = 5.0;
    // get() returns a pointer that is used unchecked, so the store must already hold an entry for
    // "skewb".
    s.puzzle_colors.get("skewb")->insert_or_assign("F", "#0a0b0c");
    s.puzzle_piece_gaps.insert_or_assign("cube", 0.2);
    s.square1_initial_rotation = "y";
    s.skewb_notation_mode = "wca";
    // Goes through tab_shown instead of calling refresh_all directly, so the link between the two
    // is covered as well.
    tab.tab_shown();

    EXPECT_TRUE(child<QPushButton>("btn_color_cube_U")->styleSheet().contains(QStringLiteral("#010203")));
    // The refresh has to repaint the colour preview too, not just the button.
    EXPECT_EQ(canvas("preview_canvas")->model.get_sticker('U', 0, 0), "#010203");
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_move_speed_cube")->value(), 0.5);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_move_speed_skewb")->value(), 0.4);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_rot_x_cube")->value(), 70.0);
    EXPECT_DOUBLE_EQ(canvas("orientation_preview")->view_rot_x, 70.0);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_rot_y_square1")->value(), 20.0);

    // These are still the first-start values, although the store now holds 0.9, 5.0 and the others
    // set above.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_move_speed_pyraminx")->value(), 0.08);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_rot_x_pyraminx")->value(), 20.0);
    EXPECT_FALSE(child<QPushButton>("btn_color_skewb_F")->styleSheet().contains(QStringLiteral("#0a0b0c")));
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spin_piece_gap_cube")->value(), 0.0);
    EXPECT_EQ(child<QLineEdit>("edit_sq1_rotation")->text(), QStringLiteral("z"));
    EXPECT_TRUE(child<QRadioButton>("radio_skewb_sarah")->isChecked());

    // The Square-1 angle changed and its handler ran: one announcement. The cube angle
    // and the speeds only save.
    EXPECT_EQ(announcements(), 1);
    // The refresh moved the spin boxes, and their handlers saved; that is how values set in memory
    // alone reached the file.
    const json file = file_json();
    EXPECT_EQ(file.at("square1_3d_default_rot_y"), 20.0);
    EXPECT_EQ(file.at("cube_3d_default_rot_x"), 70.0);
}

}  // namespace
}  // namespace korvane
