#include "view3d/keyboard_layout.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

QRect rect_of(const KeyboardLayout& layout, const std::string& name) {
    for (const auto& key : layout.keys)
        if (key.name == name) return key.rect;
    ADD_FAILURE() << "no key " << name;
    return {};
}

TEST(KeyboardRows, hold_43_keys_in_five_rows) {
    std::vector<std::string> rows;
    double units = 0.0;
    for (const auto& row : keyboard_rows()) {
        std::string names;
        for (const auto& key : row) names += std::string(key.name) + " ";
        rows.push_back(names);
    }
    for (const auto& key : keyboard_rows().back()) units += key.units;
    EXPECT_EQ(rows, (std::vector<std::string>{"1 2 3 4 5 6 7 8 9 0 ", "Q W E R T Y U I O P ",
                                              "A S D F G H J K L ; ", "Z X C V B N M , . / ",
                                              "SHIFT SPACE ENTER "}));
    EXPECT_DOUBLE_EQ(units, 7.0);
    EXPECT_EQ(layout_keyboard(QSize(600, 150)).keys.size(), 43u);
}

// Rectangles worked out by hand from the layout rules: key width (W - 48) / 10, key
// height (H - 24) / 5, rows centred, gap 4, row r at 4 + r (h + 4), truncated.
TEST(KeyboardLayout, puts_the_keys_where_the_rules_say) {
    const struct {
        QSize size;
        const char* key;
        QRect rect;
    } cases[] = {
        // 600 x 150 (the keyboard's minimum height): w 55.2, h 25.2.
        {{600, 150}, "1", {6, 4, 55, 25}},
        {{600, 150}, "2", {65, 4, 55, 25}},       // x 65.2
        {{600, 150}, "0", {538, 4, 55, 25}},      // x 538.8
        {{600, 150}, "Q", {6, 33, 55, 25}},       // y 33.2
        {{600, 150}, ";", {538, 62, 55, 25}},     // y 62.4
        {{600, 150}, "/", {538, 91, 55, 25}},     // y 91.6
        {{600, 150}, "SHIFT", {102, 120, 82, 25}},  // row width 394.4 from x 102.8, y 120.8
        {{600, 150}, "SPACE", {189, 120, 220, 25}},
        {{600, 150}, "ENTER", {414, 120, 82, 25}},
        // 1048 x 274: w 100, h 50, nothing to truncate.
        {{1048, 274}, "1", {6, 4, 100, 50}},
        {{1048, 274}, "P", {942, 58, 100, 50}},
        {{1048, 274}, "Z", {6, 166, 100, 50}},
        {{1048, 274}, "SHIFT", {170, 220, 150, 50}},
        {{1048, 274}, "SPACE", {324, 220, 400, 50}},
        {{1048, 274}, "ENTER", {728, 220, 150, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " " + c.key);
        EXPECT_EQ(rect_of(layout_keyboard(c.size), c.key), c.rect);
    }
}

TEST(KeyboardLayout, font_sizes_follow_the_key_size_with_their_floors) {
    const struct {
        QSize size;
        int name, move, action;
    } cases[] = {
        {{600, 150}, 8, 7, 7},     // min(55.2, 25.2) * 0.35 = 8.8
        {{1048, 274}, 17, 12, 11},  // 50 * 0.35 = 17.5; 17 * 0.75 = 12.75; 17 * 0.7 = 11.9
        {{600, 80}, 8, 7, 7},      // the 3D tab's low keyboard: 11.2 * 0.35 is below the floor
        {{20, 10}, 8, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        const KeyboardLayout layout = layout_keyboard(c.size);
        EXPECT_EQ(layout.font_size, c.name);
        EXPECT_EQ(layout.move_font_size, c.move);
        EXPECT_EQ(layout.action_font_size, c.action);
    }
}

TEST(KeyboardLayout, a_widget_too_small_for_keys_hits_none) {
    const KeyboardLayout layout = layout_keyboard(QSize(40, 20));
    ASSERT_EQ(layout.keys.size(), 43u);
    for (const auto& key : layout.keys) EXPECT_TRUE(key.rect.isEmpty()) << key.name;
    EXPECT_EQ(key_at(layout.keys, QPoint(20, 10)), std::nullopt);
}

TEST(KeyboardLayout, hit_testing_finds_the_key_under_a_point_and_none_in_the_gaps) {
    const auto keys = layout_keyboard(QSize(600, 150)).keys;
    const struct {
        QPoint pos;
        std::optional<std::string> key;
    } cases[] = {
        {{6, 4}, "1"},        {{60, 28}, "1"},     // both corners of "1"
        {{62, 10}, std::nullopt},                 // the gap between "1" and "2"
        {{30, 31}, std::nullopt},                 // the gap between rows
        {{300, 130}, "SPACE"}, {{150, 130}, "SHIFT"}, {{450, 130}, "ENTER"},
        {{50, 130}, std::nullopt},                // left of the short bottom row
        {{565, 100}, "/"},
        {{-1, -1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.x()) + "," + std::to_string(c.pos.y()));
        EXPECT_EQ(key_at(keys, c.pos), c.key);
    }
}

TEST(SpecialKeyText, the_name_moves_above_the_action_only_where_they_would_meet) {
    const struct {
        const char* name;
        QRect inner;
        QSize name_text;
        QSize action_text;
        QRect name_box;
    } cases[] = {
        // A wide SPACE key: the name in the middle never reaches the action in the corner.
        {"wide key", QRect(0, 0, 200, 26), QSize(50, 14), QSize(36, 12), QRect(0, 0, 200, 26)},
        // A low ENTER key: centred, "ENTER" would run into "Scramble".
        {"low narrow key", QRect(0, 0, 76, 26), QSize(46, 14), QSize(52, 12), QRect(0, 0, 76, 14)},
        // A tall key leaves room below the centred name.
        {"tall narrow key", QRect(0, 0, 76, 60), QSize(46, 14), QSize(52, 12), QRect(0, 0, 76, 60)},
        {"no action", QRect(0, 0, 76, 26), QSize(46, 14), QSize(), QRect(0, 0, 76, 26)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpecialKeyText place = place_special_key_text(c.inner, c.name_text, c.action_text);
        EXPECT_EQ(place.name, c.name_box);
        if (c.action_text.isEmpty()) continue;
        EXPECT_EQ(place.action.bottomRight(), c.inner.bottomRight());
        EXPECT_EQ(place.action.size(), c.action_text);
        // The name's text, centred in its box, stays clear of the action.
        const QRect text(place.name.center().x() + 1 - c.name_text.width() / 2,
                         place.name.center().y() + 1 - c.name_text.height() / 2, c.name_text.width(),
                         c.name_text.height());
        EXPECT_FALSE(text.intersects(place.action));
    }
}

// Captions of the widest keys on keyboards as small as the battle screen's: the font the
// key is painted with leaves the text inside the key, down to the smallest size.
TEST(KeyCaptionFont, the_widest_captions_fit_their_keys_on_small_keyboards) {
    const QString captions[] = {QStringLiteral("ENTER"), QStringLiteral("SHIFT"), QStringLiteral("Scramble"),
                                QStringLiteral("S+R'")};
    bool a_caption_needed_fitting = false;
    for (const QSize size : {QSize(260, 110), QSize(320, 120), QSize(420, 150)}) {
        const KeyboardLayout layout = layout_keyboard(size);
        const QRect enter = rect_of(layout, "ENTER").adjusted(3, 2, -4, -2);
        for (const QString& caption : captions) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + caption.toStdString());
            const QFont wanted(QStringLiteral("Arial"), layout.font_size, QFont::Bold);
            if (QFontMetrics(wanted).horizontalAdvance(caption) > enter.width()) a_caption_needed_fitting = true;
            const QFont fitted = font_fitting(wanted, caption, enter.width());
            // Whole, or at the smallest size (the painter elides what is left over).
            if (fitted.pointSize() > 5) {
                EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(caption), enter.width());
            }
            EXPECT_GE(fitted.pointSize(), 5);
        }
    }
    // Guards the check: the smallest keyboard would clip with the font it starts from.
    EXPECT_TRUE(a_caption_needed_fitting);
    // A caption too wide for any size keeps the smallest one.
    const QFont wanted(QStringLiteral("Arial"), 12);
    EXPECT_EQ(font_fitting(wanted, QStringLiteral("a much too long caption"), 10).pointSize(), 5);
    EXPECT_EQ(font_fitting(wanted, QStringLiteral("A"), 200).pointSize(), 12);
}

// ENTER with its action on keyboards from the battle screen's smallest to a roomy one: the
// name is never cut by the key's edge or the action; only where even the smallest fonts
// cannot stack does the action give way.
TEST(KeyCaptionFont, enter_and_its_action_stack_whole_or_the_name_stands_alone) {
    const struct {
        QSize size;
        bool action_shown;
    } cases[] = {{QSize(362, 100), false}, {QSize(362, 130), true}, {QSize(600, 150), true}, {QSize(1048, 274), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        const KeyboardLayout layout = layout_keyboard(c.size);
        const QRect inner = rect_of(layout, "ENTER").adjusted(3, 2, -4, -2);
        const QString name = QStringLiteral("ENTER");
        const QString action = QStringLiteral("Scramble");
        const SpecialKeyFonts fonts =
            special_key_fonts(inner, QFont(QStringLiteral("Arial"), layout.font_size, QFont::Bold), name,
                              QFont(QStringLiteral("Arial"), layout.action_font_size), action);
        EXPECT_EQ(fonts.show_action, c.action_shown);
        const QFontMetrics n(fonts.name);
        EXPECT_LE(n.horizontalAdvance(name), inner.width());
        if (!fonts.show_action) {
            EXPECT_LE(n.height(), rect_of(layout, "ENTER").height());
            continue;
        }
        const QFontMetrics a(fonts.action);
        const SpecialKeyText place = place_special_key_text(inner, QSize(n.horizontalAdvance(name), n.height()),
                                                            QSize(a.horizontalAdvance(action), a.height()));
        EXPECT_TRUE(place.name == inner || place.name.height() >= n.height());
    }
}

TEST(KeyFill, active_wins_over_shift_over_special_over_plain) {
    const struct {
        const char* name;
        bool active;
        bool shift_key;
        KeyFill fill;
    } cases[] = {
        {"J", true, true, KeyFill::ACTIVE},       {"SHIFT", true, true, KeyFill::ACTIVE},
        {"SHIFT", false, false, KeyFill::SHIFT},  {"Q", false, true, KeyFill::SHIFT},
        {"SPACE", false, false, KeyFill::SPECIAL}, {"ENTER", false, false, KeyFill::SPECIAL},
        {"SPACE", false, true, KeyFill::SHIFT},   {"SPACE", true, false, KeyFill::ACTIVE},
        {"J", false, false, KeyFill::PLAIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_fill(c.name, c.active, c.shift_key), c.fill);
    }
}

}  // namespace
}  // namespace korvane
