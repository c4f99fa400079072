// The colour dialog driven as a user would: clicks with and without Ctrl,
// palette and custom colours, Select All, and moves whose text holds markup.
#include "algdb/alg_color_edit_dialog.h"

#include "support/scripted_prompts.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::HasSubstr;
using testing::Not;

std::vector<bool> checked(const AlgColorEditDialog& dialog) {
    std::vector<bool> out;
    for (const QPushButton* b : dialog.move_buttons()) out.push_back(b->isChecked());
    return out;
}

void click(QPushButton* button, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(button, Qt::LeftButton, modifiers);
}

QPushButton* palette_button(const AlgColorEditDialog& dialog, const char* name) {
    for (QPushButton* b : dialog.palette_buttons())
        if (b->toolTip() == QLatin1String(name)) return b;
    return nullptr;
}

TEST(AlgColorEditDialog, is_laid_out_with_one_button_per_move_and_the_palette_in_six_columns) {
    AlgColorEditDialog dialog(QStringLiteral("R  U R'"), {}, true);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Edit Move Colors / 手順の色を編集");
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 400));
    ASSERT_EQ(dialog.move_buttons().size(), 3u);
    const char* texts[] = {"R", "U", "R'"};
    for (std::size_t i = 0; i < 3; ++i) {
        const QPushButton* b = dialog.move_buttons()[i];
        EXPECT_EQ(b->text().toStdString(), texts[i]);
        EXPECT_TRUE(b->isCheckable());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        EXPECT_GE(b->minimumWidth(), 30);
        EXPECT_EQ(b->styleSheet(), AlgColorEditDialog::move_button_style("#CCCCCC", false, true));
    }
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("moves_scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->maximumHeight(), 80);
    EXPECT_TRUE(scroll->widgetResizable());

    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title().toStdString(), "色を選択 / Select Color");
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(dialog.palette_buttons().size(), 18u);
    for (int i = 0; i < 18; ++i) {
        QPushButton* b = dialog.palette_buttons()[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(b->size(), QSize(32, 32));
        EXPECT_EQ(b->toolTip().toStdString(), ALG_COLOR_PALETTE[static_cast<std::size_t>(i)].name);
        EXPECT_THAT(b->styleSheet().toStdString(), HasSubstr(std::string(ALG_COLOR_PALETTE[static_cast<std::size_t>(i)].color)));
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rows, &columns);
        EXPECT_EQ(row, i / 6);
        EXPECT_EQ(column, i % 6);
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(dialog.custom_button()), &row, &column, &rows, &columns);
    EXPECT_EQ((std::vector<int>{row, column, columns}), (std::vector<int>{3, 0, 3}));
    grid->getItemPosition(grid->indexOf(dialog.select_all_button()), &row, &column, &rows, &columns);
    EXPECT_EQ((std::vector<int>{row, column, columns}), (std::vector<int>{3, 3, 3}));
}

TEST(AlgColorEditDialog, clicks_with_and_without_ctrl_set_the_selection_over_the_buttons_own_toggling) {
    AlgColorEditDialog dialog(QStringLiteral("R U R' U'"), {}, false);
    const auto& moves = dialog.move_buttons();
    click(moves[1]);
    click(moves[1]);  // a selected move clicked again stays selected
    EXPECT_EQ(checked(dialog), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(moves[1]->styleSheet(), AlgColorEditDialog::move_button_style("#333333", true, false));
    EXPECT_EQ(moves[0]->styleSheet(), AlgColorEditDialog::move_button_style("#333333", false, false));
    click(moves[3], Qt::ControlModifier);
    EXPECT_EQ(checked(dialog), (std::vector<bool>{false, true, false, true}));
    click(moves[1], Qt::ControlModifier);
    EXPECT_EQ(checked(dialog), (std::vector<bool>{false, false, false, true}));
    click(moves[0]);
    EXPECT_EQ(checked(dialog), (std::vector<bool>{true, false, false, false}));
    click(moves[0], Qt::ControlModifier);
    EXPECT_EQ(checked(dialog), (std::vector<bool>(4, false)));

    // With nothing selected a palette colour changes nothing.
    click(palette_button(dialog, "Red"));
    EXPECT_EQ(dialog.get_colors(),
              (MoveColorRuns{{"R ", "#333333"}, {"U ", "#333333"}, {"R' ", "#333333"}, {"U' ", "#333333"}}));
}

TEST(AlgColorEditDialog, palette_custom_and_select_all_colour_the_selected_moves) {
    test::ScriptedPrompts prompts;
    AlgColorEditDialog dialog(QStringLiteral("R U R' U'"), {}, true);
    const auto& moves = dialog.move_buttons();

    click(moves[0]);
    click(moves[2], Qt::ControlModifier);
    click(palette_button(dialog, "DkRed"));
    EXPECT_EQ(checked(dialog), (std::vector<bool>{true, false, true, false}));  // the selection stays
    EXPECT_EQ(moves[2]->styleSheet(), AlgColorEditDialog::move_button_style("#D32F2F", true, true));

    click(moves[1]);
    prompts.answer(QColor(QStringLiteral("#ABCDEF")));
    click(dialog.custom_button());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.last().kind.toStdString(), "color");
    EXPECT_EQ(prompts.last().title.toStdString(), "Select Color");
    click(dialog.custom_button());  // cancelled: nothing changes

    EXPECT_EQ(dialog.get_colors(),
              (MoveColorRuns{{"R ", "#D32F2F"}, {"U ", "#abcdef"}, {"R' ", "#D32F2F"}, {"U' ", "#CCCCCC"}}));
    EXPECT_EQ(dialog.preview()->text().toStdString(),
              "<span style=\"color:#D32F2F\"><b>R</b></span> <span style=\"color:#abcdef\"><b>U</b></span>"
              " <span style=\"color:#D32F2F\"><b>R'</b></span> <span style=\"color:#CCCCCC\"><b>U'</b></span>");

    click(dialog.select_all_button());
    EXPECT_EQ(checked(dialog), (std::vector<bool>(4, true)));
    EXPECT_EQ(dialog.get_colors()[3].second, "#CCCCCC");  // selecting all colours nothing
    click(palette_button(dialog, "Cyan"));
    for (const auto& run : dialog.get_colors()) EXPECT_EQ(run.second, "#80DEEA");
}

TEST(AlgColorEditDialog, starts_from_runs_that_fit_the_moves_and_otherwise_from_the_default) {
    const MoveColorRuns three = {{"R ", "#FF6B6B"}, {"U ", "#FFEE58"}, {"F ", "#66BB6A"}};
    EXPECT_EQ(AlgColorEditDialog(QStringLiteral("R U F"), three, true).get_colors(), three);
    EXPECT_EQ(AlgColorEditDialog(QStringLiteral("R U F"), {three[0], three[1]}, true).get_colors(),
              (MoveColorRuns{{"R ", "#CCCCCC"}, {"U ", "#CCCCCC"}, {"F ", "#CCCCCC"}}));
}

TEST(AlgColorEditDialog, moves_with_markup_or_ampersands_are_shown_as_their_text) {
    AlgColorEditDialog dialog(QStringLiteral("<b>R</b> &U <img"), {}, true);
    ASSERT_EQ(dialog.move_buttons().size(), 3u);
    EXPECT_EQ(dialog.move_buttons()[0]->text().toStdString(), "<b>R</b>");
    EXPECT_EQ(dialog.move_buttons()[1]->text().toStdString(), "&&U");  // shown as "&U", no shortcut
    const std::string preview = dialog.preview()->text().toStdString();
    EXPECT_THAT(preview, HasSubstr("&lt;b&gt;R&lt;/b&gt;"));
    EXPECT_THAT(preview, HasSubstr("&amp;U"));
    EXPECT_THAT(preview, HasSubstr("&lt;img"));
    EXPECT_THAT(preview, Not(HasSubstr("<img")));
    // The runs keep the moves exactly.
    EXPECT_EQ(dialog.get_colors()[0].first, "<b>R</b> ");
    EXPECT_EQ(dialog.get_colors()[1].first, "&U ");
}

}  // namespace
}  // namespace korvane
