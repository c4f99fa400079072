/*
 * Tests the on-screen keyboard against a settings object backed by a temporary file: which move a
 * key gives for each puzzle, how its dialogs edit and refuse mappings, and how it is painted. A
 * typical test builds a keyboard, double-clicks a key, fills in the dialog that opens and closes
 * it, then compares the keyboard, the settings object and the JSON file. The keyboard must be
 * painted before a click can be aimed, because the key rectangles come from painting. Tests that
 * restart() check that an edit survives a reload.
 */
#include "view3d/virtual_keyboard_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "support/scripted_prompts.h"
#include "view3d/key_action_dialog.h"
#include "view3d/key_mapping_dialog.h"
#include "widgets/fitted_text.h"
#include "view_settings_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Ask for the object at each use instead of keeping the reference: restart() drops the settings
// object and loads another.
SettingsManager& store() { return SettingsManager::instance(); }

// Splits at runs of white space, so the tables below can be padded into columns freely. "J  U  -"
// gives three tokens.
std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Every key of the 40 move keys (the bottom row has no maps).
std::vector<std::string> move_keys() {
    std::vector<std::string> keys;
    // The one-character test leaves out SHIFT, SPACE and ENTER, which have longer names and carry
    // no move.
    for (const auto& row : keyboard_rows())
        for (const auto& key : row)
            if (key.name.size() == 1) keys.emplace_back(key.name);
    return keys;
}

// Which maps a keyboard shows: a puzzle type, a cube size and a Skewb notation.
struct Shown {
    // The label only names the case in failure output. The size matters for cubes and the notation
    // for the Skewb; the other rows carry ordinary values there.
    const char* label;
    const char* type;
    int size;
    const char* notation;
};

// Sets the notation in memory without saving. It goes through the settings because the keyboard
// has no setter for it here and looks it up when asked for a move.
void show(VirtualKeyboardWidget& keyboard, const Shown& s) {
    store().skewb_notation_mode = s.notation;
    keyboard.set_puzzle_type(s.type, s.size);
}

// The interface language for one test; the start-up language again after it.
struct InterfaceLanguage {
    explicit InterfaceLanguage(const char* code) { TranslationManager::set_language(code); }
    // Runs on an early return from a failed ASSERT too, so a failing test does not leave its
    // language to the next one.
    ~InterfaceLanguage() { TranslationManager::set_language("ja"); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;
};

// GoogleTest builds a new object of this class for each test, so each starts with its own
// temporary settings file and an empty prompt script, and no edit leaks from one test to another.
class VirtualKeyboardTest : public testing::Test {
protected:
    // A shown keyboard at the minimum height, painted once so its key rectangles exist.
    std::unique_ptr<VirtualKeyboardWidget> make_keyboard() {
        // Dialogs are found as children of this widget, so one that is still open when a test ends
        // goes away with the keyboard.
        auto keyboard = std::make_unique<VirtualKeyboardWidget>();
        keyboard->resize(600, 150);
        keyboard->show();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The same holds for the other helpers that return something.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(keyboard.get()));
        // The image is thrown away; the call is made for the paint it forces, after which
        // key_rects() is filled for the final size.
        keyboard->grab();
        return keyboard;
    }

    // Needs a keyboard that has been painted. An unknown name records a failure and gives the
    // point (0,0), so the test goes on but is already marked as failed.
    static QPoint centre_of(const VirtualKeyboardWidget& keyboard, const std::string& key) {
        for (const auto& k : keyboard.key_rects())
            if (k.name == key) return k.rect.center();
        ADD_FAILURE() << "no rectangle for " << key;
        return {};
    }

    static void double_click(VirtualKeyboardWidget& keyboard, const std::string& key) {
        QTest::mouseDClick(&keyboard, Qt::LeftButton, Qt::NoModifier, centre_of(keyboard, key));
    }

    // Opens the editor of a key and returns it while it is still on screen, so the test can fill
    // it in. The caller has to check for null, and should end the dialog with finish() before
    // opening another of the same class, or the search could return the old one.
    template <typename Dialog>
    static Dialog* open_dialog(VirtualKeyboardWidget& keyboard, const std::string& key) {
        double_click(keyboard, key);
        // The search goes by class, so a key that opens the wrong kind of dialog gives null here.
        auto* dialog = keyboard.findChild<Dialog*>();
        EXPECT_NE(dialog, nullptr) << "no dialog for " << key;
        if (dialog) {
            EXPECT_TRUE(dialog->isVisible());
        }
        return dialog;
    }

    // Presses OK or Cancel and lets the closed dialog be deleted.
    static void finish(QDialog* dialog, QDialogButtonBox::StandardButton button) {
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
        // Deferred deletions normally wait for the event loop, which does not run here. Without
        // this a closed dialog would still be found as a child of the keyboard. A dialog that
        // refused its input has not closed and is left alone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QStringList label_texts(const QDialog& dialog) {
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        return texts;
    }

    // Reads the disk on each call, so it sees the latest save. A file that cannot be opened gives
    // JSON null; looking up a key in that temporary gives null again, and the comparison fails
    // without an exception.
    nlohmann::json file_json() const {
        QFile f(settings.file());
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        return nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    }

    // Drops the settings object and loads it again from the file, as the next start does.
    void restart() { SettingsManager::reset_instance_for_tests(settings.file()); }

    // Keyboards are locals of the test bodies, so they are gone before this member is destroyed
    // and clears the settings object they read.
    test::ViewSettingsFixture settings;
    // Answers queued here are handed to the text prompts the keyboard opens, and each prompt is
    // recorded with its title, text and initial value. A prompt with no answer queued counts as
    // cancelled.
    test::ScriptedPrompts prompts;
};

// ---------------------------------------------------------------- default maps

// The default maps of every puzzle and notation, key by key ("-": no move).
const Shown COLUMNS[] = {
    {"2x2x2", "cube", 2, "sarah"},       {"3x3x3", "cube", 3, "sarah"},   {"4x4x4", "cube", 4, "sarah"},
    {"5x5x5", "cube", 5, "sarah"},       {"6x6x6", "cube", 6, "sarah"},   {"7x7x7", "cube", 7, "sarah"},
    {"Square-1", "square1", 3, "sarah"}, {"Skewb WCA", "skewb", 3, "wca"}, {"Skewb Sarah", "skewb", 3, "sarah"},
    {"Pyraminx", "pyraminx", 3, "sarah"},
};
// The first token is the key and the next ten follow the order of COLUMNS, so a new puzzle needs a
// new cell in every row. For example, U has no move on the 2x2x2 and 3x3x3, r on the 4x4x4, Rw on
// the larger cubes and (2,0) on Square-1.
const char* const DEFAULT_TABLE[] = {
    "I  R  R  R  R  R  R  -  R  R  R",
    "K  R' R' R' R' R' R' -  R' R' R'",
    "J  U  U  U  U  U  U  (1,0) U F U",
    "F  U' U' U' U' U' U' (-1,0) U' F' U'",
    "H  F  F  F  F  F  F  -  B  B  -",
    "G  F' F' F' F' F' F' -  B' B' -",
    "D  -  L  L  L  L  L  -  L  L  L",
    "E  -  L' L' L' L' L' -  L' L' L'",
    "S  -  D  D  D  D  D  (0,1) -  -  -",
    "L  -  D' D' D' D' D' (0,-1) - - -",
    "W  -  B  B  B  B  B  (0,2) -  -  B",
    "O  -  B' B' B' B' B' (0,-2) - -  B'",
    "P  -  z  -  -  -  -  z  z  z  [r]",
    "Q  -  z' -  -  -  -  z' z' z' [l]'",
    "N  -  x' -  -  -  -  x' x' x' -",
    "T  -  x  Uw Uw -  -  x  x  x  -",
    "Y  -  f  Rw 3Rw 3Rw 3Rw - - - -",
    ";  -  y  Rw' 3Rw' 3Rw' 3Rw' y y y [u]",
    "A  -  y' -  -  -  -  y' y' y' [u]'",
    "B  -  f' -  -  -  -  -  -  -  -",
    "X  -  M  -  -  -  -  (0,3) - - -",
    ".  -  M' -  -  -  -  (0,-3) - - -",
    "U  -  -  r  Rw Rw Rw (2,0) - - -",
    "M  -  -  l  Lw Lw Lw (3,0) - - -",
    "R  -  -  Uw' Uw' - - (-2,0) - - -",
    "/  -  -  -  -  -  -  /  -  -  [r]'",
    "V  -  -  -  -  -  -  (-3,0) - - -",
    "Z  -  -  -  -  -  -  -  -  -  [l]",
};
// The default Shift maps: one for every cube size, Square-1, Skewb (both notations), Pyraminx.
const char* const SHIFT_TABLE[] = {
    "I r  - r  r",  "K r' - r' r'", "J u  - f  u",  "F u' - f' u'", "E l' - l' l'", "D l  - l  l",
    "H -  - b  -",  "G -  - b' -",  "W -  - -  b",  "O -  - -  b'", "/ -  /' - -",
};
// Picks the cell of a SHIFT_TABLE row. Size and notation are ignored on purpose: the six cube
// columns share cell 0 and both Skewb columns share cell 2. What is none of the first three counts
// as Pyraminx.
int shift_column(const Shown& s) {
    const std::string type = s.type;
    return type == "cube" ? 0 : type == "square1" ? 1 : type == "skewb" ? 2 : 3;
}

// Turns rows into a map from key to cells. The count is passed separately because the array
// arrives as a bare pointer. Each row needs at least its key, and a second row for the same key
// would replace the first.
std::map<std::string, std::vector<std::string>> table(const char* const* rows, std::size_t count) {
    std::map<std::string, std::vector<std::string>> out;
    for (std::size_t i = 0; i < count; ++i) {
        auto t = tokens(rows[i]);
        const std::string key = t.front();
        t.erase(t.begin());
        out[key] = t;
    }
    return out;
}

// Walks every move key through every column with one keyboard, so a map left over from the
// previous puzzle would show up as a wrong move. Keys without a table row are checked too: they
// must give no move.
TEST_F(VirtualKeyboardTest, every_puzzle_and_notation_turns_its_default_moves) {
    const auto normal = table(DEFAULT_TABLE, std::size(DEFAULT_TABLE));
    const auto shifted = table(SHIFT_TABLE, std::size(SHIFT_TABLE));
    VirtualKeyboardWidget keyboard;
    for (std::size_t column = 0; column < std::size(COLUMNS); ++column) {
        const Shown& c = COLUMNS[column];
        SCOPED_TRACE(c.label);
        show(keyboard, c);
        for (const std::string& key : move_keys()) {
            SCOPED_TRACE(key);
            std::optional<std::string> move;
            // at() throws when a row has too few cells, which fails the test instead of reading
            // past the end.
            if (auto row = normal.find(key); row != normal.end() && row->second.at(column) != "-")
                move = row->second.at(column);
            std::optional<std::string> shift_move = move;
            if (auto row = shifted.find(key); row != shifted.end() && row->second.at(shift_column(c)) != "-")
                shift_move = row->second.at(shift_column(c));
            EXPECT_EQ(keyboard.get_move_for_key(key, false), move);
            EXPECT_EQ(keyboard.get_move_for_key(key, true), shift_move);
            // Lookups take the name in any case.
            EXPECT_EQ(keyboard.get_move_for_key(QString::fromStdString(key).toLower().toStdString(), false), move);
        }
        // The long-named keys are not in move_keys(), so they are checked here for each column.
        for (const char* key : {"SHIFT", "SPACE", "ENTER"}) EXPECT_EQ(keyboard.get_move_for_key(key, false), std::nullopt);
    }
}

TEST_F(VirtualKeyboardTest, starts_on_the_3x3x3_and_takes_sizes_only_for_cubes) {
    VirtualKeyboardWidget keyboard;
    EXPECT_EQ(keyboard.current_puzzle_type(), "cube");
    EXPECT_EQ(keyboard.current_cube_size(), 3);
    EXPECT_EQ(keyboard.minimumHeight(), 150);
    EXPECT_EQ(keyboard.focusPolicy(), Qt::NoFocus);
    // Among the cube sizes only the 3x3x3 has a default for X, so M shows that the right size's
    // map is in use from the start.
    EXPECT_EQ(keyboard.get_move_for_key("X", false), "M");

    keyboard.set_puzzle_type("pyraminx", 5);  // the size belongs to cubes only
    EXPECT_EQ(keyboard.current_puzzle_type(), "pyraminx");
    EXPECT_EQ(keyboard.current_cube_size(), 3);
    // A size set while another puzzle is shown is kept and takes effect on the return to the cube,
    // which is why the call below passes no size.
    keyboard.set_cube_size(4);
    keyboard.set_puzzle_type("cube");
    EXPECT_EQ(keyboard.current_cube_size(), 4);
    // The move r on U belongs to the 4x4x4 alone; the 5x5x5 and larger have Rw there.
    EXPECT_EQ(keyboard.get_move_for_key("U", false), "r");

    // Nothing outside the known puzzles and sizes is taken.
    keyboard.set_puzzle_type("megaminx");
    keyboard.set_puzzle_type("cube", 9);
    // Each refused call leaves the earlier state in place, so the keyboard is still a cube of size
    // 4 after all three.
    keyboard.set_cube_size(1);
    EXPECT_EQ(keyboard.current_puzzle_type(), "cube");
    EXPECT_EQ(keyboard.current_cube_size(), 4);
}

TEST_F(VirtualKeyboardTest, space_and_enter_have_their_actions_and_other_keys_none) {
    VirtualKeyboardWidget keyboard;
    EXPECT_EQ(keyboard.get_action_for_special_key("SPACE"), "reset");
    // The name is taken in any case here as well.
    EXPECT_EQ(keyboard.get_action_for_special_key("enter"), "scr");
    EXPECT_EQ(keyboard.get_action_for_special_key("J"), std::nullopt);
    // Changed in the settings only, with no call to the keyboard: the action is looked up at each
    // request.
    store().space_action = "R2";
    store().enter_action = "none";
    EXPECT_EQ(keyboard.get_action_for_special_key("SPACE"), "R2");
    // The word "none" comes back as it is stored. nullopt is kept for keys that have no action
    // setting at all, such as J.
    EXPECT_EQ(keyboard.get_action_for_special_key("ENTER"), "none");
}

// Lit keys and the Shift state share one set of upper-case names. Lighting "j" and releasing "J"
// must therefore meet in the same entry, and Shift appears in the set as "SHIFT" without
// disturbing the other keys.
TEST_F(VirtualKeyboardTest, key_and_shift_states_light_keys_by_upper_case_name) {
    VirtualKeyboardWidget keyboard;
    keyboard.set_active_key("j", true);
    keyboard.set_active_key(";", true);
    EXPECT_EQ(keyboard.active_keys(), (std::set<std::string>{"J", ";"}));
    keyboard.set_active_key("J", false);
    keyboard.set_shift_state(true);
    EXPECT_TRUE(keyboard.shift_pressed());
    EXPECT_EQ(keyboard.active_keys(), (std::set<std::string>{";", "SHIFT"}));
    keyboard.set_shift_state(false);
    EXPECT_FALSE(keyboard.shift_pressed());
    EXPECT_EQ(keyboard.active_keys(), (std::set<std::string>{";"}));
}

// ---------------------------------------------------------------- Shift keys

TEST_F(VirtualKeyboardTest, shift_dialog_sets_the_shift_keys_and_an_empty_answer_restores_shift) {
    auto keyboard = make_keyboard();
    // Queued before the double-click, because the prompt has been shown and its answer stored by
    // the time double_click() returns. The answer is split at commas, trimmed and put in upper
    // case, so "q, W" becomes Q and W.
    prompts.answer(QStringLiteral("q, W"));
    double_click(*keyboard, "SHIFT");
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind, "text");
    EXPECT_EQ(prompts.last().title, "Shift Key Assignment");
    EXPECT_EQ(prompts.last().text, "Enter keys that act as Shift (comma separated):");
    EXPECT_EQ(prompts.last().initial, "SHIFT");
    EXPECT_EQ(store().shift_keys, (std::vector<std::string>{"Q", "W"}));
    EXPECT_EQ(file_json()["shift_keys"], nlohmann::json({"Q", "W"}));

    // Holding Q or W acts as Shift: it turns nothing and the next key takes its Shift move.
    for (const char* key : {"Q", "w", "SHIFT"}) {
        SCOPED_TRACE(key);
        // SHIFT itself keeps acting as Shift although the new list does not name it.
        EXPECT_TRUE(keyboard->is_shift_key(key));
        // On the 3x3x3 Q and W would give z' and B; being Shift keys takes those moves away.
        EXPECT_EQ(keyboard->get_move_for_key(key, false), std::nullopt);
    }
    EXPECT_FALSE(keyboard->is_shift_key("J"));

    // The dialog shows the list joined; cancelling changes nothing.
    double_click(*keyboard, "SHIFT");
    EXPECT_EQ(prompts.last().initial, "Q, W");
    EXPECT_EQ(store().shift_keys, (std::vector<std::string>{"Q", "W"}));

    // After trimming, nothing is left on either side of the comma. The list then falls back to
    // SHIFT and does not become empty.
    prompts.answer(QStringLiteral(" , "));
    double_click(*keyboard, "SHIFT");
    EXPECT_EQ(store().shift_keys, (std::vector<std::string>{"SHIFT"}));
    EXPECT_EQ(file_json()["shift_keys"], nlohmann::json({"SHIFT"}));
}

TEST_F(VirtualKeyboardTest, a_key_mapped_to_shift_acts_as_shift_and_shows_no_move) {
    auto keyboard = make_keyboard();
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "A");
    ASSERT_NE(dialog, nullptr);
    // The word "shift" in the normal field is a command, not a move: it makes A a Shift key
    // without adding it through the Shift prompt. A gave y' before.
    dialog->normal_edit()->setText(QStringLiteral("shift"));
    finish(dialog, QDialogButtonBox::Ok);

    EXPECT_TRUE(keyboard->is_shift_key("A"));
    EXPECT_EQ(keyboard->get_move_for_key("A", false), std::nullopt);
    // What the 3D tab does with it: holding A switches Shift on, the next key shifts.
    if (keyboard->is_shift_key("A")) keyboard->set_shift_state(true);
    EXPECT_EQ(keyboard->get_move_for_key("I", keyboard->shift_pressed()), "r");
    EXPECT_EQ(keyboard->get_move_for_key("H", keyboard->shift_pressed()), "F");  // no Shift mapping
}

// The Cube settings page tells users to right-click a key; a double-click opens the same
// editor, and a single left click must not (moves come from the real keyboard only).
TEST_F(VirtualKeyboardTest, a_right_click_or_a_double_click_opens_the_key_editor_and_a_left_click_does_not) {
    enum class Gesture { LEFT_CLICK, RIGHT_CLICK, LEFT_DOUBLE_CLICK, RIGHT_DOUBLE_CLICK };
    struct Case {
        const char* name;
        Gesture gesture;
        const char* key;
        bool opens;
    };
    constexpr Case cases[] = {
        {"left click on a move key", Gesture::LEFT_CLICK, "J", false},
        {"left click on Space", Gesture::LEFT_CLICK, "SPACE", false},
        {"right click on a move key", Gesture::RIGHT_CLICK, "J", true},
        {"right click on Space", Gesture::RIGHT_CLICK, "SPACE", true},
        {"double click on a move key", Gesture::LEFT_DOUBLE_CLICK, "J", true},
        {"right double click opens one editor", Gesture::RIGHT_DOUBLE_CLICK, "J", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keyboard for each case, so no dialog or lit key from the previous gesture can
        // count in the next.
        auto keyboard = make_keyboard();
        const QPoint at = centre_of(*keyboard, c.key);
        switch (c.gesture) {
        case Gesture::LEFT_CLICK: QTest::mouseClick(keyboard.get(), Qt::LeftButton, Qt::NoModifier, at); break;
        case Gesture::RIGHT_CLICK: QTest::mouseClick(keyboard.get(), Qt::RightButton, Qt::NoModifier, at); break;
        case Gesture::LEFT_DOUBLE_CLICK: QTest::mouseDClick(keyboard.get(), Qt::LeftButton, Qt::NoModifier, at); break;
        // The case most likely to open two editors: a right click alone already opens one, and the
        // double-click must not add a second.
        case Gesture::RIGHT_DOUBLE_CLICK: QTest::mouseDClick(keyboard.get(), Qt::RightButton, Qt::NoModifier, at); break;
        }
        const auto dialogs = keyboard->findChildren<QDialog*>();
        // Counts visible dialogs and not just children, so a dialog that exists but is hidden
        // would not pass for an open editor.
        const auto shown = std::count_if(dialogs.begin(), dialogs.end(), [](QDialog* d) { return d->isVisible(); });
        EXPECT_EQ(shown, c.opens ? 1 : 0);
        // Closes whatever the gesture opened before the keyboard is destroyed at the end of the
        // round.
        for (QDialog* d : dialogs) d->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---------------------------------------------------------------- Space and Enter

TEST_F(VirtualKeyboardTest, space_dialog_offers_presets_and_stores_a_custom_move) {
    auto keyboard = make_keyboard();
    auto* dialog = open_dialog<KeyActionDialog>(*keyboard, "SPACE");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Space Key Action");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(label_texts(*dialog), (QStringList{"Select action for Space key:", "(Choose preset or enter custom move)",
                                                 "Preset:", "Custom move (if preset is 'none'):"}));
    QStringList items;
    for (int i = 0; i < dialog->preset_box()->count(); ++i) items << dialog->preset_box()->itemText(i);
    EXPECT_EQ(items, (QStringList{"reset", "scr", "scr'", "none"}));
    EXPECT_EQ(dialog->preset_box()->currentText(), "reset");
    EXPECT_EQ(dialog->custom_move_edit()->placeholderText(), "e.g. R, U', M2, or leave empty");

    // The custom move counts when the preset is none, so both are set. The blanks around R2 are
    // there to check the trimming.
    dialog->preset_box()->setCurrentText(QStringLiteral("none"));
    dialog->custom_move_edit()->setText(QStringLiteral(" R2 "));
    finish(dialog, QDialogButtonBox::Ok);
    // The accepted dialog is deleted as well as hidden; finish() has already run the deferred
    // deletion.
    EXPECT_EQ(keyboard->findChild<KeyActionDialog*>(), nullptr);
    EXPECT_EQ(store().space_action, "R2");
    EXPECT_EQ(file_json()["space_action"], "R2");
    EXPECT_EQ(keyboard->get_action_for_special_key("SPACE"), "R2");
    // The caption on the key follows the stored action, so a custom move is shown as typed.
    EXPECT_EQ(key_captions("SPACE", {}, {}, {}, store().space_action, store().enter_action).action, "R2");

    // Opened again it starts at none with the move; Cancel keeps it.
    dialog = open_dialog<KeyActionDialog>(*keyboard, "SPACE");
    ASSERT_NE(dialog, nullptr);
    // R2 is not among the presets, so the dialog has to split the stored value back into the
    // preset none and the custom text.
    EXPECT_EQ(dialog->preset_box()->currentText(), "none");
    EXPECT_EQ(dialog->custom_move_edit()->text(), "R2");
    dialog->preset_box()->setCurrentText(QStringLiteral("scr"));
    finish(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(store().space_action, "R2");
}

TEST_F(VirtualKeyboardTest, enter_dialog_has_its_own_texts_and_preset_order) {
    auto keyboard = make_keyboard();
    auto* dialog = open_dialog<KeyActionDialog>(*keyboard, "ENTER");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Enter Key Action");
    EXPECT_TRUE(label_texts(*dialog).contains("Select action for Enter key:"));
    QStringList items;
    for (int i = 0; i < dialog->preset_box()->count(); ++i) items << dialog->preset_box()->itemText(i);
    // Each dialog puts its own key's default first: scr for Enter, reset for Space. The other two
    // entries keep their places.
    EXPECT_EQ(items, (QStringList{"scr", "reset", "scr'", "none"}));
    EXPECT_EQ(dialog->preset_box()->currentText(), "scr");

    // With none chosen and the custom field left empty, the word none itself is stored, not an
    // empty text.
    dialog->preset_box()->setCurrentText(QStringLiteral("none"));
    finish(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(store().enter_action, "none");
    // Both keys use the same dialog class, so this checks that the edit went to Enter alone.
    EXPECT_EQ(store().space_action, "reset");
}

// ---------------------------------------------------------------- key mappings

TEST_F(VirtualKeyboardTest, mapping_dialog_shows_the_key_and_the_users_own_mappings) {
    auto keyboard = make_keyboard();
    keyboard->set_puzzle_type("cube", 4);
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "I");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit Key Mapping: I");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(label_texts(*dialog),
              (QStringList{"Puzzle: 4x4", "Key: I", "Normal mapping:", "Shift + key mapping:"}));
    EXPECT_EQ(dialog->normal_edit()->text(), "R");
    EXPECT_EQ(dialog->shift_edit()->text(), "r");
    EXPECT_EQ(dialog->normal_edit()->placeholderText(), "e.g. R, U', M2 (empty to clear, 'shift' for shift key)");
    EXPECT_EQ(dialog->shift_edit()->placeholderText(), "e.g. r, u', Rw (empty to clear)");

    // Cancel changes nothing and writes nothing.
    dialog->normal_edit()->setText(QStringLiteral("R2"));
    finish(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(keyboard->findChild<KeyMappingDialog*>(), nullptr);
    EXPECT_EQ(keyboard->get_move_for_key("I", false), "R");
    // The temporary folder starts without a settings file, and a save would create one. Its
    // absence shows that neither switching the puzzle nor the cancelled dialog saved.
    EXPECT_FALSE(settings.file_exists());

    // A single click opens nothing.
    QTest::mouseClick(keyboard.get(), Qt::LeftButton, Qt::NoModifier, centre_of(*keyboard, "I"));
    // Searches for any dialog class, and the line below covers the scripted prompts, which are
    // recorded separately.
    EXPECT_EQ(keyboard->findChild<QDialog*>(), nullptr);
    EXPECT_TRUE(prompts.shown().empty());
}

// A text the puzzle cannot turn is refused in the dialog, which says why and stays open;
// the maps keep what they held. A move of the puzzle is then taken.
TEST_F(VirtualKeyboardTest, the_mapping_dialog_refuses_what_the_puzzle_cannot_turn) {
    // The expected messages are in English, so the language is fixed here. It is declared before
    // the keyboard and thus restored only after the keyboard is gone.
    const InterfaceLanguage english("en");
    struct Case {
        const char* type;
        const char* notation;  // of the Skewb
        const char* key;
        const char* normal;
        const char* shifted;
        const char* refused_field;  // nullptr: accepted
    };
    // The rows run in order on one keyboard and one settings object, so an accepted row stays in
    // force for those after it. They cover an unknown text, two moves in one field, a move of
    // another puzzle, a move of the other Skewb notation, and an action word (scr), which is
    // accepted in place of a move.
    const Case cases[] = {
        {"cube", "sarah", "I", "XYZ!!", "", "Normal mapping: \"XYZ!!\" is not a 3x3 move"},
        {"cube", "sarah", "I", "R", "R U", "Shift + key mapping: \"R U\" is not a 3x3 move"},
        {"square1", "sarah", "/", "R", "/'", "Normal mapping: \"R\" is not a Square-1 move"},
        {"skewb", "wca", "J", "F", "f", "Normal mapping: \"F\" is not a Skewb (WCA) move"},
        {"cube", "sarah", "I", "R2", "scr", nullptr},
        // The WCA Skewb's J holds the Sarah "f" under Shift: left untouched, it stays.
        {"skewb", "wca", "J", "B", "f", nullptr},
    };
    auto keyboard = make_keyboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.normal + " | " + c.shifted);
        store().skewb_notation_mode = c.notation;
        keyboard->set_puzzle_type(c.type, 3);
        // Taken before the dialog opens, to show afterwards that a refused OK left the map as it
        // was.
        const std::optional<std::string> before = keyboard->get_move_for_key(c.key, false);
        auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, c.key);
        ASSERT_NE(dialog, nullptr);
        dialog->normal_edit()->setText(QString::fromLatin1(c.normal));
        dialog->shift_edit()->setText(QString::fromLatin1(c.shifted));
        finish(dialog, QDialogButtonBox::Ok);
        if (!c.refused_field) {
            EXPECT_EQ(keyboard->findChild<KeyMappingDialog*>(), nullptr);
            EXPECT_EQ(keyboard->get_move_for_key(c.key, false), c.normal);
            EXPECT_EQ(keyboard->get_move_for_key(c.key, true), c.shifted);
            continue;
        }
        // Compares the pointer, so a dialog that closed and was opened again would not pass for
        // one that stayed open.
        ASSERT_EQ(keyboard->findChild<KeyMappingDialog*>(), dialog) << "a refused text keeps the dialog open";
        EXPECT_TRUE(dialog->isVisible());
        auto* refusal = dialog->findChild<QLabel*>(QStringLiteral("lbl_mapping_refusal"));
        ASSERT_NE(refusal, nullptr);
        // Only the beginning is compared, because the message goes on with a line about what may
        // be typed.
        EXPECT_TRUE(refusal->text().startsWith(QString::fromLatin1(c.refused_field))) << refusal->text().toStdString();
        // The message has just been set, and the layout makes room for it only when events are
        // handled. Measured earlier, the label could still have its old size.
        QCoreApplication::processEvents();
        EXPECT_GE(refusal->height(), refusal->sizeHint().height()) << "every line of the message shows";
        EXPECT_GE(refusal->width(), refusal->sizeHint().width()) << "the message is not cut";
        EXPECT_EQ(keyboard->get_move_for_key(c.key, false), before);
        // The refused dialog is still open. Left there, it could be what open_dialog() finds in
        // the next round.
        finish(dialog, QDialogButtonBox::Cancel);
    }
}

// The refusal speaks the interface language; the field keeps the name its label shows, and
// braces in the typed text stay as typed.
TEST_F(VirtualKeyboardTest, the_mapping_refusal_speaks_the_interface_language) {
    struct Case {
        const char* lang;
        const char* normal;
        const char* shifted;
        const char* refusal;
    };
    // In the last row R is valid, so the check passes on to the Shift field. Its text looks like a
    // placeholder and must appear unchanged, while 3x3 still stands at the puzzle's own place in
    // the sentence. The field names stay English in each language because the labels do.
    const Case cases[] = {
        {"en", "XYZ!!", "", "Normal mapping: \"XYZ!!\" is not a 3x3 move.\n"
                            "Type one move as in the hint, or reset, scr, scr', none or shift."},
        {"ja", "XYZ!!", "", "Normal mapping: 「XYZ!!」は3x3の回転記号ではありません。\n"
                            "ヒントの例のように回転記号を1つ入力するか、reset、scr、scr'、none、shift のいずれかを入力してください。"},
        {"ja", "R", "{puzzle}", "Shift + key mapping: 「{puzzle}」は3x3の回転記号ではありません。\n"
                                "ヒントの例のように回転記号を1つ入力するか、reset、scr、scr'、none、shift のいずれかを入力してください。"},
    };
    auto keyboard = make_keyboard();
    keyboard->set_puzzle_type("cube", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.normal + " | " + c.shifted);
        // Set before the dialog opens and restored at the end of each round, so one keyboard
        // serves both languages.
        const InterfaceLanguage language(c.lang);
        auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "I");
        ASSERT_NE(dialog, nullptr);
        dialog->normal_edit()->setText(QString::fromUtf8(c.normal));
        dialog->shift_edit()->setText(QString::fromUtf8(c.shifted));
        finish(dialog, QDialogButtonBox::Ok);
        ASSERT_EQ(keyboard->findChild<KeyMappingDialog*>(), dialog);
        auto* refusal = dialog->findChild<QLabel*>(QStringLiteral("lbl_mapping_refusal"));
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->text().toStdString(), c.refusal);
        // As above, the label gets its final width only after the layout has run.
        QCoreApplication::processEvents();
        EXPECT_GE(refusal->width(), refusal->sizeHint().width()) << "the message is not cut";
        finish(dialog, QDialogButtonBox::Cancel);
    }
}

// Each field shows its whole hint, the longest of every puzzle included.
TEST_F(VirtualKeyboardTest, the_mapping_dialogs_hints_fit_their_fields) {
    auto keyboard = make_keyboard();
    for (const char* type : {"cube", "square1", "skewb", "pyraminx"}) {
        SCOPED_TRACE(type);
        keyboard->set_puzzle_type(type, 3);
        auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "I");
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        // Lets the layout settle, since the field widths are measured next.
        QCoreApplication::processEvents();
        for (QLineEdit* field : {dialog->normal_edit(), dialog->shift_edit()}) {
            const QString hint = field->placeholderText();
            ASSERT_FALSE(hint.isEmpty());
            // Measured in the field's own font. The comparison is strict, so a hint that exactly
            // fills the field fails as well.
            EXPECT_LT(field->fontMetrics().horizontalAdvance(hint), line_edit_text_width(*field)) << hint.toStdString();
        }
        finish(dialog, QDialogButtonBox::Cancel);
    }
}

// Checks the two scopes of a cube edit: the normal move goes into the map of the shown size only,
// the Shift move into one map shared by all sizes. Everything is compared after a restart, so the
// values have passed through the file.
TEST_F(VirtualKeyboardTest, a_cube_edit_changes_its_size_and_the_shift_map_of_every_size_across_a_restart) {
    auto keyboard = make_keyboard();
    keyboard->set_puzzle_type("cube", 4);
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "U");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->normal_edit()->text(), "r");
    EXPECT_EQ(dialog->shift_edit()->text(), "");
    dialog->normal_edit()->setText(QStringLiteral("  R2 "));
    dialog->shift_edit()->setText(QStringLiteral("3Rw"));
    finish(dialog, QDialogButtonBox::Ok);

    // The keyboard is kept across the restart. The checks below therefore also need it to read the
    // new settings object and not values it held before.
    restart();
    const auto saved = file_json();
    // Sizes are object keys in the file and so are written as text: "4", not 4. The saved move has
    // lost its blanks.
    EXPECT_EQ(saved["key_maps_by_size"]["4"]["U"], "R2");
    EXPECT_EQ(saved["shift_key_map"]["U"], "3Rw");
    const struct {
        int size;
        std::optional<std::string> move;
    } sizes[] = {{2, std::nullopt}, {3, std::nullopt}, {4, "R2"}, {5, "Rw"}, {6, "Rw"}, {7, "Rw"}};
    // Only the 4x4x4 has the new R2. The 2x2x2 and 3x3x3 still have nothing on U and the larger
    // sizes keep their default Rw, yet Shift+U gives 3Rw on all six.
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        keyboard->set_puzzle_type("cube", c.size);
        EXPECT_EQ(keyboard->get_move_for_key("U", false), c.move);
        EXPECT_EQ(keyboard->get_move_for_key("U", true), "3Rw");
    }
    EXPECT_FALSE(store().key_map.contains("U"));  // the single fallback map is not edited
}

// A cleared default key of a cube size stays cleared after a restart: the load fills in
// missing default keys, so the editor keeps the key with an empty move.
TEST_F(VirtualKeyboardTest, a_cleared_default_key_stays_cleared_after_a_restart) {
    auto keyboard = make_keyboard();
    // J has both a normal and a Shift default, X only a normal one, so clearing both fields is
    // tried with and without an existing Shift mapping.
    for (const char* key : {"J", "X"}) {
        auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, key);
        ASSERT_NE(dialog, nullptr);
        dialog->normal_edit()->clear();
        dialog->shift_edit()->clear();
        finish(dialog, QDialogButtonBox::Ok);
    }
    // The empty text is the mark that the user cleared the key. If the entry were missing, the
    // load would put U back.
    EXPECT_EQ(file_json()["key_maps_by_size"]["3"]["J"], "");
    EXPECT_FALSE(file_json()["shift_key_map"].contains("J"));  // the replaced Shift map simply drops it

    restart();
    EXPECT_EQ(keyboard->get_move_for_key("J", false), std::nullopt);
    // Shift finds no mapping of its own and falls back to the normal move, which is cleared too,
    // so the result is none and not an empty move.
    EXPECT_EQ(keyboard->get_move_for_key("J", true), std::nullopt);
    EXPECT_EQ(keyboard->get_move_for_key("X", false), std::nullopt);
    EXPECT_EQ(keyboard->get_move_for_key("I", false), "R");
    // 22 is the number of 3x3x3 moves in DEFAULT_TABLE. J and X are still counted, because they
    // are kept with an empty move.
    EXPECT_EQ(store().key_maps_by_size.at(3).size(), 22u);

    // Opened again the field is empty; the default reset brings the moves back.
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "J");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->normal_edit()->text(), "");
    finish(dialog, QDialogButtonBox::Cancel);
    keyboard->reset_to_default();
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "U");
    EXPECT_EQ(keyboard->get_move_for_key("J", true), "u");
    // X is looked at only after another restart, which shows that the reset was saved and not just
    // applied in memory.
    restart();
    EXPECT_EQ(keyboard->get_move_for_key("X", false), "M");
}

TEST_F(VirtualKeyboardTest, skewb_notation_chooses_the_maps_shown_and_edited) {
    auto keyboard = make_keyboard();
    keyboard->set_puzzle_type("skewb");
    // Changed after the puzzle was chosen and without telling the keyboard: the next lookup and
    // the next dialog must follow the setting by themselves.
    store().skewb_notation_mode = "wca";
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "U");
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "J");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(label_texts(*dialog).contains("Puzzle: Skewb (WCA)"));
    EXPECT_EQ(dialog->normal_edit()->text(), "U");
    EXPECT_EQ(dialog->shift_edit()->placeholderText(), "e.g. R', U, L', B (empty to clear)");
    dialog->normal_edit()->setText(QStringLiteral("B"));
    finish(dialog, QDialogButtonBox::Ok);
    // The WCA moves live in skewb_key_map. The Sarah map is separate, which is why J gives F again
    // below and not the B just entered.
    EXPECT_EQ(store().skewb_key_map.at("J"), "B");

    store().skewb_notation_mode = "sarah";
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "F");
    dialog = open_dialog<KeyMappingDialog>(*keyboard, "J");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(label_texts(*dialog).contains("Puzzle: Skewb (Sarah)"));
    EXPECT_EQ(dialog->normal_edit()->text(), "F");
    finish(dialog, QDialogButtonBox::Cancel);

    // Resetting a Skewb keyboard restores both notations.
    keyboard->reset_to_default();
    EXPECT_EQ(store().skewb_key_map, SettingsValues::DEFAULT_SKEWB_KEY_MAP());
}

// Unlike the cube sizes, these maps are not filled up with missing defaults on loading. A cleared
// key can simply be removed and needs no empty entry to stay away.
TEST_F(VirtualKeyboardTest, clearing_a_special_puzzle_key_removes_it_for_good) {
    auto keyboard = make_keyboard();
    keyboard->set_puzzle_type("square1");
    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "/");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(label_texts(*dialog).contains("Puzzle: Square-1"));
    EXPECT_EQ(dialog->normal_edit()->text(), "/");
    EXPECT_EQ(dialog->shift_edit()->text(), "/'");
    dialog->normal_edit()->clear();
    dialog->shift_edit()->clear();
    finish(dialog, QDialogButtonBox::Ok);
    restart();
    EXPECT_FALSE(store().square1_key_map.contains("/"));
    // "/" is the only default Shift mapping of Square-1, so clearing it empties the map. An empty
    // saved map must be taken as it is and not replaced by the defaults.
    EXPECT_TRUE(store().square1_shift_key_map.empty());
    EXPECT_EQ(keyboard->get_move_for_key("/", true), std::nullopt);
}

// ---------------------------------------------------------------- custom maps

TEST_F(VirtualKeyboardTest, custom_maps_are_shown_while_the_editor_edits_the_users_own) {
    auto keyboard = make_keyboard();
    // The normal and the Shift map are given separately, and nullopt leaves that one to the user's
    // settings. Key names are put in upper case on the way in, so "j" is found as J.
    keyboard->set_custom_key_maps(KeyMap{{"j", "R2"}, {"K", "D"}}, std::nullopt);
    EXPECT_EQ(keyboard->key_map(), (KeyMap{{"J", "R2"}, {"K", "D"}}));
    EXPECT_EQ(keyboard->shift_key_map(), store().shift_key_map);  // no custom Shift map: the user's
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "R2");
    EXPECT_EQ(keyboard->get_move_for_key("I", false), std::nullopt);
    EXPECT_EQ(keyboard->get_move_for_key("I", true), "r");

    auto* dialog = open_dialog<KeyMappingDialog>(*keyboard, "J");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->normal_edit()->text(), "U");  // the user's map, not the shown one
    dialog->normal_edit()->setText(QStringLiteral("y2"));
    finish(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(store().key_maps_by_size.at(3).at("J"), "y2");
    // The edit was saved to the user's map, and the custom map hides it until it is taken away.
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "R2");

    keyboard->set_custom_key_maps(KeyMap{{"J", "R2"}}, KeyMap{{"j", "B"}});
    EXPECT_EQ(keyboard->get_move_for_key("J", true), "B");
    // Removing both custom maps brings the user's own back, with the edit made while they were
    // hidden.
    keyboard->set_custom_key_maps(std::nullopt, std::nullopt);
    EXPECT_EQ(keyboard->get_move_for_key("J", false), "y2");
}

// ---------------------------------------------------------------- painting

TEST_F(VirtualKeyboardTest, keys_are_filled_by_role_in_each_theme) {
    struct Expect {
        const char* key;
        QRgb dark;
        QRgb light;
    };
    // The colours are compared exactly. A pressed key has the same blue in both themes, and a
    // letter listed as a Shift key is filled like SHIFT itself.
    const Expect fills[] = {
        {"C", qRgb(60, 60, 60), qRgb(220, 220, 220)},     // an ordinary key
        {"SHIFT", qRgb(80, 80, 120), qRgb(180, 180, 220)},
        {"Q", qRgb(80, 80, 120), qRgb(180, 180, 220)},    // a listed Shift key
        {"SPACE", qRgb(70, 100, 70), qRgb(180, 220, 180)},
        {"ENTER", qRgb(70, 100, 70), qRgb(180, 220, 180)},
        {"J", qRgb(0, 120, 215), qRgb(0, 120, 215)},      // pressed
    };
    // Put into the settings before painting; the file is not involved, so nothing is saved.
    store().shift_keys = {"SHIFT", "Q"};
    VirtualKeyboardWidget keyboard;
    // The widget is never shown here: grab() renders it at this size without a window.
    keyboard.resize(600, 150);
    keyboard.set_active_key("J", true);
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is looked up while painting, so the same keyboard gives the light picture on
        // the second round with no further call.
        store().dark_mode = dark;
        const QImage image = keyboard.grab().toImage();
        // This close to the corner lies the background, outside every key.
        EXPECT_EQ(image.pixel(1, 1), dark ? qRgb(30, 30, 30) : qRgb(245, 245, 245));
        for (const auto& f : fills) {
            SCOPED_TRACE(f.key);
            // Just inside the lower left corner: clear of the rounding and of every text.
            const QRect r = [&] {
                // Read after the grab, since it is the painting that lays out the rectangles.
                for (const auto& k : keyboard.key_rects())
                    if (k.name == f.key) return k.rect;
                return QRect();
            }();
            EXPECT_EQ(image.pixel(r.left() + 5, r.bottom() - 3), dark ? f.dark : f.light);
        }
    }
}

}  // namespace
}  // namespace korvane
