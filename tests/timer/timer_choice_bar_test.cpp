#include "timer/timer_choice_bar.h"

#include "support/tab_parts.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Every puzzle entry names the puzzle the logic is told of and the size code a typed
// time is stored with.
TEST(TimerChoiceBar, each_puzzle_entry_gives_its_type_and_size_code) {
    TimerChoiceBar bar;
    auto* puzzles = test::part<QComboBox>(bar, "combo_puzzle");
    EXPECT_EQ(bar.chosen_size_code(), 3);  // 3x3x3 at the start
    std::vector<std::pair<std::string, int>> chosen;
    QObject::connect(&bar, &TimerChoiceBar::puzzle_chosen,
                     [&](const std::string& type, int size) { chosen.emplace_back(type, size); });
    const struct {
        const char* text;
        const char* type;
        int size;
    } cases[] = {
        {"2x2x2", "cube", 2},     {"4x4x4", "cube", 4},   {"5x5x5", "cube", 5},       {"6x6x6", "cube", 6},
        {"7x7x7", "cube", 7},     {"3x3x3", "cube", 3},   {"Square-1", "square1", -1}, {"Skewb", "skewb", -2},
        {"Pyraminx", "pyraminx", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        chosen.clear();
        puzzles->setCurrentIndex(puzzles->findText(QString::fromLatin1(c.text)));
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0].first, c.type);
        EXPECT_EQ(chosen[0].second, c.size);
        EXPECT_EQ(bar.chosen_size_code(), c.size);
    }
}

// A new device list is no choice of the user's; a choice names the device, or none for
// the default input.
TEST(TimerChoiceBar, device_list_and_device_choices) {
    TimerChoiceBar bar;
    auto* devices = test::part<QComboBox>(bar, "combo_device");
    std::vector<std::optional<int>> chosen;
    QObject::connect(&bar, &TimerChoiceBar::device_chosen, [&](std::optional<int> device) { chosen.push_back(device); });
    bar.set_devices({{4, "USB line in"}, {7, "Mic"}});
    EXPECT_TRUE(chosen.empty());
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->currentIndex(), 0);
    devices->setCurrentIndex(2);
    devices->setCurrentIndex(0);
    EXPECT_EQ(chosen, (std::vector<std::optional<int>>{7, std::nullopt}));

    // A second list replaces the first, again without a choice.
    devices->setCurrentIndex(1);
    chosen.clear();
    bar.set_devices({{2, "Line"}});
    EXPECT_TRUE(chosen.empty());
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(1), QStringLiteral("Line"));
    EXPECT_EQ(devices->currentIndex(), 0);
}

}  // namespace
}  // namespace korvane
