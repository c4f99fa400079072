/*
 * Checks the dialog that edits the list of statistics items: how an item reads as a row, how
 * adding, deleting, moving, dragging and restoring change the list, and that the settings keep
 * their own copy. A test puts items into the settings where it needs special ones, builds the
 * dialog, works its widgets directly, and compares the row texts of the list widget or the items
 * from get_items(). The dialogs are not shown and no event loop runs.
 */
#include "timer/custom_stats_dialog.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TempDataDir;

// An argument left out stays an empty optional, which does not compare equal to false or zero:
// make("mean", "Mean") has no n, no show_best and no dnf_in_mo at all.
CustomStatsItem make(std::string type, std::optional<std::string> label = {}, std::optional<long long> n = {},
                     std::optional<bool> best = {}, std::optional<bool> dnf = {}) {
    CustomStatsItem i;
    i.type = std::move(type);
    i.label = std::move(label);
    i.n = n;
    i.show_best = best;
    i.dnf_in_mo = dnf;
    return i;
}

// Points the settings singleton at a file in the temporary folder and clears it afterwards. `dir`
// is a member, so it exists before the constructor body runs and is removed only after the
// destructor body has dropped the singleton.
class CustomStatsDialogTest : public testing::Test {
protected:
    CustomStatsDialogTest() { SettingsManager::reset_instance_for_tests(dir.file("app_settings.json")); }
    ~CustomStatsDialogTest() override { SettingsManager::clear_instance_for_tests(); }

    // Call this before building the dialog, which takes its copy of the list on construction.
    void set_items(std::vector<CustomStatsItem> items) { SettingsManager::instance().custom_stats_items = std::move(items); }

    static std::vector<std::string> rows(const CustomStatsDialog& d) {
        std::vector<std::string> out;
        for (int r = 0; r < d.list_items->count(); ++r) out.push_back(d.list_items->item(r)->text().toStdString());
        return out;
    }
    // Reads the items and not the widget's rows, with "|" for a separator; rows() gives the other
    // side, so a test can see that both keep the same order.
    static std::vector<std::string> labels(const CustomStatsDialog& d) {
        std::vector<std::string> out;
        for (const auto& i : d.get_items()) out.push_back(i.type == "separator" ? "|" : i.label_or_unknown());
        return out;
    }
    // An unknown type gives index -1, which the assertion reports. ASSERT leaves only this helper,
    // so the calling test goes on after a failure.
    static void choose_type(CustomStatsDialog& d, const char* type) {
        d.combo_type->setCurrentIndex(d.combo_type->findData(QString::fromLatin1(type)));
        ASSERT_GE(d.combo_type->currentIndex(), 0) << type;
    }
    static void select(CustomStatsDialog& d, int row) { d.list_items->setCurrentRow(row); }

    TempDataDir dir;
};

// A row leaves out what does not apply: N=0 and a missing n show no N part, a missing label reads
// "?", and the DNF mark appears for a mo item only when dnf_in_mo is explicitly false.
TEST_F(CustomStatsDialogTest, row_texts_name_type_n_best_and_dnf_rule) {
    struct Case {
        CustomStatsItem item;
        const char* text;
    };
    const Case cases[] = {
        {make("ao", "Best Ao12", 12, true), "Best Ao12  [AO, N=12, BEST]"},
        {make("mo", "Mo100", 100, false, true), "Mo100  [MO, N=100]"},
        {make("mo", "Mo3x", 3, false, false), "Mo3x  [MO, N=3, DNF除外]"},
        {make("mo", "Best", 1, true, false), "Best  [MO, N=1, BEST, DNF除外]"},
        {make("mo", "Mo5", 5), "Mo5  [MO, N=5]"},  // a missing dnf_in_mo counts DNFs
        {make("ao", "Ao0", 0, false, false), "Ao0  [AO]"},  // the DNF rule is shown for mo only
        {make("count", "Count"), "Count  [COUNT]"},
        {make("stddev", "StdDev"), "StdDev  [STDDEV]"},
        {make("worst", "Worst"), "Worst  [WORST]"},
        {make("mean"), "?  [MEAN]"},
        {make("separator"), "──────── separator ────────"},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomStatsDialog::item_text(c.item).toStdString(), c.text);
}

TEST_F(CustomStatsDialogTest, opens_on_a_copy_of_the_settings_list) {
    CustomStatsDialog d;
    EXPECT_EQ(d.windowTitle(), korvane::tr("stats_customize_title"));
    EXPECT_FALSE(d.windowTitle().isEmpty());
    EXPECT_GE(d.minimumWidth(), 480);
    EXPECT_GE(d.minimumHeight(), 520);
    ASSERT_EQ(d.get_items(), default_custom_stats_items());
    const auto r = rows(d);
    ASSERT_EQ(r.size(), 18u);
    EXPECT_EQ(r[0], "Count  [COUNT]");
    EXPECT_EQ(r[2], CustomStatsDialog::SEPARATOR_TEXT);
    EXPECT_EQ(r[3], "Mo100  [MO, N=100]");
    EXPECT_EQ(r[16], "Best  [MO, N=1, BEST, DNF除外]");
    EXPECT_EQ(d.list_items->item(2)->foreground().color(), QColor("#888"));

    d._delete_selected();  // nothing selected
    select(d, 0);
    d._delete_selected();
    // 18 defaults less one: the first call, made with nothing selected, removed nothing.
    EXPECT_EQ(d.get_items().size(), 17u);
    EXPECT_EQ(SettingsManager::instance().custom_stats_items, default_custom_stats_items());
}

TEST_F(CustomStatsDialogTest, adding_builds_items_and_automatic_labels) {
    struct Case {
        const char* name;
        const char* type;
        int n;
        bool best;
        bool dnf;
        const char* label;
        CustomStatsItem expected;
        const char* text;
    };
    // Fields that do not belong to the type are filled all the same. An ao item with the DNF box
    // checked stores no dnf_in_mo, a mean with N=9 and BEST stores neither, and a separator drops
    // even its label. An empty label is built from the rest: mo with N=3 and BEST gives "Best
    // Mo3", but N=1 gives just "Best".
    const Case cases[] = {
        {"best_ao12", "ao", 12, true, true, "", make("ao", "Best Ao12", 12, true), "Best Ao12  [AO, N=12, BEST]"},
        {"ao5", "ao", 5, false, true, "", make("ao", "Ao5", 5, false), "Ao5  [AO, N=5]"},
        {"best_single", "mo", 1, true, true, "", make("mo", "Best", 1, true, true), "Best  [MO, N=1, BEST]"},
        {"best_mo3", "mo", 3, true, true, "", make("mo", "Best Mo3", 3, true, true), "Best Mo3  [MO, N=3, BEST]"},
        {"mo50_without_dnf", "mo", 50, false, false, "", make("mo", "Mo50", 50, false, false),
         "Mo50  [MO, N=50, DNF除外]"},
        {"mean_ignores_n", "mean", 9, true, false, "", make("mean", "Mean"), "Mean  [MEAN]"},
        {"stddev", "stddev", 5, false, true, "", make("stddev", "StdDev"), "StdDev  [STDDEV]"},
        {"worst", "worst", 5, false, true, "", make("worst", "Worst"), "Worst  [WORST]"},
        {"count", "count", 5, false, true, "", make("count", "Count"), "Count  [COUNT]"},
        {"own_label_trimmed", "ao", 100, false, true, "  Long run  ", make("ao", "Long run", 100, false),
         "Long run  [AO, N=100]"},
        {"separator_has_type_only", "separator", 5, true, true, "ignored", make("separator"),
         CustomStatsDialog::SEPARATOR_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One known item first, so the added one has to appear behind it, at index 1.
        set_items({make("count", "Count")});
        CustomStatsDialog d;
        choose_type(d, c.type);
        d.spin_n->setValue(c.n);
        d.chk_best->setChecked(c.best);
        d.chk_dnf->setChecked(c.dnf);
        d.edit_label->setText(QString::fromUtf8(c.label));
        d.btn_add->click();
        ASSERT_EQ(d.get_items().size(), 2u);
        EXPECT_EQ(d.get_items()[1], c.expected);
        EXPECT_EQ(rows(d).back(), c.text);
        // The fields keep what was typed, for the next similar item.
        EXPECT_EQ(d.spin_n->value(), c.n);
        EXPECT_EQ(d.edit_label->text(), QString::fromUtf8(c.label));
    }
}

TEST_F(CustomStatsDialogTest, add_row_fields_follow_the_type) {
    CustomStatsDialog d;
    EXPECT_EQ(d.spin_n->value(), 5);
    EXPECT_EQ(d.spin_n->minimum(), 1);
    EXPECT_EQ(d.spin_n->maximum(), 100000);
    EXPECT_EQ(d.spin_n->prefix(), QStringLiteral("N="));
    EXPECT_TRUE(d.chk_dnf->isChecked());
    EXPECT_FALSE(d.chk_best->isChecked());
    struct Case {
        const char* type;
        bool n_and_best, dnf, label;
    };
    const Case cases[] = {{"mo", true, true, true},      {"ao", true, false, true},    {"mean", false, false, true},
                          {"stddev", false, false, true}, {"worst", false, false, true}, {"count", false, false, true},
                          {"separator", false, false, false}};
    ASSERT_EQ(d.combo_type->count(), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        choose_type(d, c.type);
        // isHidden() reports the widget's own state and works in a dialog that is not shown, where
        // isVisible() would be false for every field.
        EXPECT_EQ(!d.spin_n->isHidden(), c.n_and_best);
        EXPECT_EQ(!d.chk_best->isHidden(), c.n_and_best);
        EXPECT_EQ(!d.chk_dnf->isHidden(), c.dnf);
        EXPECT_EQ(!d.edit_label->isHidden(), c.label);
    }
}

TEST_F(CustomStatsDialogTest, delete_and_move_edit_the_selected_row) {
    set_items({make("count", "A"), make("count", "B"), make("count", "B"), make("count", "C")});
    CustomStatsDialog d;
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "B", "C"}));  // equal labels both stay

    select(d, 0);
    d.btn_up->click();  // first row: nothing
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "B", "C"}));
    select(d, 3);
    d.btn_down->click();  // last row: nothing
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "B", "C"}));

    // Row 3 is still current after the refused move. C goes from row 3 to 2, and since the
    // selection follows it, the next click takes it on to row 1.
    d.btn_up->click();
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "C", "B"}));
    EXPECT_EQ(d.list_items->currentRow(), 2);
    d.btn_up->click();
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "C", "B", "B"}));
    EXPECT_EQ(d.list_items->currentRow(), 1);
    ASSERT_TRUE(d.list_items->currentItem()->isSelected());
    d.btn_down->click();
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "C", "B"}));
    EXPECT_EQ(rows(d)[2], "C  [COUNT]");

    // The move down brought C back to row 2, so deleting that row leaves A and the two equal B
    // items.
    select(d, 2);
    d.btn_delete->click();
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_EQ(rows(d).size(), 3u);
    // clearSelection() leaves the current row set, so the button has to go by the selection for
    // the count to stay at 3.
    d.list_items->clearSelection();
    d.btn_delete->click();
    EXPECT_EQ(labels(d).size(), 3u);
}

TEST_F(CustomStatsDialogTest, dragging_a_row_reorders_the_items) {
    set_items({make("count", "A"), make("mean", "B"), make("worst", "C"), make("separator")});
    CustomStatsDialog d;
    // A drop inside the list moves the row in the widget's model, as done here.
    ASSERT_TRUE(d.list_items->model()->moveRow(QModelIndex(), 3, QModelIndex(), 1));
    EXPECT_EQ(labels(d), (std::vector<std::string>{"A", "|", "B", "C"}));
    // The destination counts rows as they were before the move: 4 is one past the end, so row 0
    // becomes the last one.
    ASSERT_TRUE(d.list_items->model()->moveRow(QModelIndex(), 0, QModelIndex(), 4));
    EXPECT_EQ(labels(d), (std::vector<std::string>{"|", "B", "C", "A"}));
    EXPECT_EQ(rows(d), (std::vector<std::string>{CustomStatsDialog::SEPARATOR_TEXT, "B  [MEAN]", "C  [WORST]", "A  [COUNT]"}));
    // Later edits work on the new order.
    select(d, 3);
    d.btn_up->click();
    EXPECT_EQ(labels(d), (std::vector<std::string>{"|", "B", "A", "C"}));
}

TEST_F(CustomStatsDialogTest, restore_defaults_replaces_the_list_but_stores_nothing) {
    set_items({make("count", "Only")});
    CustomStatsDialog d;
    d.btn_restore->click();
    EXPECT_EQ(d.get_items(), default_custom_stats_items());
    EXPECT_EQ(rows(d).size(), 18u);
    // The restored list lives in the dialog only; without OK the settings still hold the single
    // item.
    EXPECT_EQ(SettingsManager::instance().custom_stats_items, (std::vector<CustomStatsItem>{make("count", "Only")}));
}

TEST_F(CustomStatsDialogTest, ok_accepts_and_cancel_rejects) {
    {
        CustomStatsDialog d;
        d.btn_ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        // A changed list does not turn a cancel into an accept.
        CustomStatsDialog d;
        d.btn_restore->click();
        d.btn_cancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

}  // namespace
}  // namespace korvane
