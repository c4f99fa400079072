// The Graphic Mode tab's session tree: what a rebuild shows, the expansion it keeps in
// the settings, the expand/collapse toggle, the search filter and new root sessions.
#include "graphic/visualizer_tab.h"

#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/tab_parts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace korvane {
namespace {

using json = nlohmann::ordered_json;

class VisualizerTabTree : public testing::Test {
protected:
    VisualizerTabTree() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        // 1 "Main" with a sub-session 2 "Drills"; Main holds a 3x3x3, a Skewb and a
        // Square-1 log, Drills only 3x3x3 logs. A log saved this way is named after its
        // date, so its display name is "[date] - time".
        db.create_ta_session("Main");
        db.create_ta_session("Drills", 1);
        db.save_time_attack(1, 1714597620.0, 4700, "R U", 0, {}, {}, 3);
        db.save_time_attack(1, 1714597680.0, 9100, "R", 0, {}, {}, -2);
        db.save_time_attack(1, 1714597740.0, 12000, "/", 0, {}, {}, -1);
        db.save_time_attack(2, 1714597800.0, 5100, "U", 0, {}, {}, 3);
        db.save_time_attack(2, 1714597860.0, 5200, "U", 0, {}, {}, 3);
    }
    ~VisualizerTabTree() override { SettingsManager::clear_instance_for_tests(); }

    std::unique_ptr<VisualizerTab> make_tab() { return std::make_unique<VisualizerTab>(db, nullptr, clock); }

    // What the user sees: "label" per shown item, indented by depth, " +" after an
    // expanded one; collapsed items are not looked into.
    static void outline(const QTreeWidgetItem* item, int depth, std::vector<std::string>& out) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            if (child->isHidden()) continue;
            out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + child->text(0).toStdString() +
                          (child->isExpanded() ? " +" : ""));
            if (child->isExpanded()) outline(child, depth + 1, out);
        }
    }
    static std::vector<std::string> outline(const VisualizerTab& tab) {
        std::vector<std::string> out;
        outline(test::part<SessionTreeWidget>(tab, "tree")->invisibleRootItem(), 0, out);
        return out;
    }

    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
};

TEST_F(VisualizerTabTree, the_default_expands_everything_and_the_first_change_stores_explicit_keys) {
    auto tab = make_tab();
    EXPECT_EQ(outline(*tab), (std::vector<std::string>{
                                 "Main +", "  Drills +", "    [2024-05-01 21:11] - 5.20s", "    [2024-05-01 21:10] - 5.10s",
                                 "  Skewb +", "    [2024-05-01 21:08] - 9.10s", "  Square-1 +",
                                 "    [2024-05-01 21:09] - 12.00s", "  3x3x3 +", "    [2024-05-01 21:07] - 4.70s"}));
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::array({"__all__"})) << "the first build stores nothing";

    const QTreeWidgetItem* main = test::part<SessionTreeWidget>(*tab, "tree")->topLevelItem(0);
    const QTreeWidgetItem* skewb = main->child(1);
    EXPECT_EQ(skewb->data(0, SessionTreeWidget::KIND_ROLE).toString(), QStringLiteral("size_group"));
    EXPECT_EQ(skewb->data(0, Qt::UserRole).toLongLong(), 1);
    EXPECT_EQ(skewb->data(0, SessionTreeWidget::SIZE_ROLE).toInt(), -2);
    EXPECT_EQ(skewb->child(0)->data(0, SessionTreeWidget::KIND_ROLE).toString(), QStringLiteral("log"));
    EXPECT_EQ(skewb->child(0)->data(0, SessionTreeWidget::SIZE_ROLE).toInt(), -2);

    // The user collapses the Skewb group: the whole state is stored explicitly.
    main->child(1)->setExpanded(false);
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::parse(R"([1, 2, "sg:1:-1", "sg:1:3"])"));

    // A rebuild and a new tab restore it; a session made later starts collapsed.
    db.create_ta_session("Later");
    tab->_load_sessions_to_tree();
    tab.reset();
    auto again = make_tab();
    EXPECT_EQ(outline(*again), (std::vector<std::string>{
                                   "Main +", "  Drills +", "    [2024-05-01 21:11] - 5.20s", "    [2024-05-01 21:10] - 5.10s",
                                   "  Skewb", "  Square-1 +",
                                   "    [2024-05-01 21:09] - 12.00s", "  3x3x3 +", "    [2024-05-01 21:07] - 4.70s", "Later"}));
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::parse(R"([1, 2, "sg:1:-1", "sg:1:3"])"));
}

TEST_F(VisualizerTabTree, the_stored_state_covers_sub_sessions_that_stand_before_a_sessions_logs) {
    // Drills (3x3x3 logs only) gets a sub-session with a log of its own: under Drills
    // it comes first, its logs after it.
    db.create_ta_session("Deep", 2);
    db.save_time_attack(3, 1714597920.0, 6100, "F", 0, {}, {}, 3);
    auto tab = make_tab();
    const QTreeWidgetItem* main = test::part<SessionTreeWidget>(*tab, "tree")->topLevelItem(0);
    ASSERT_EQ(main->child(0)->child(0)->text(0), QStringLiteral("Deep"));
    main->child(1)->setExpanded(false);  // Skewb
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::parse(R"([1, 2, 3, "sg:1:-1", "sg:1:3"])"));
    main->child(0)->child(0)->setExpanded(false);  // Deep
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::parse(R"([1, 2, "sg:1:-1", "sg:1:3"])"));
}

TEST_F(VisualizerTabTree, the_toggle_collapses_and_expands_everything_and_stores_it_once) {
    auto tab = make_tab();
    test::part<QPushButton>(*tab, "btn_tree_toggle")->click();
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_tree_toggle")->text(), QString::fromUtf8("▶"));
    EXPECT_EQ(outline(*tab), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::array());
    test::part<QPushButton>(*tab, "btn_tree_toggle")->click();
    EXPECT_EQ(test::part<QPushButton>(*tab, "btn_tree_toggle")->text(), QString::fromUtf8("▼"));
    EXPECT_EQ(settings.visualizer_tree_expanded_ids, json::parse(R"([1, 2, "sg:1:-2", "sg:1:-1", "sg:1:3"])"));
}

TEST_F(VisualizerTabTree, search_hides_what_does_not_match_and_expands_the_way_to_a_match) {
    settings.visualizer_tree_expanded_ids = json::array();
    auto tab = make_tab();
    test::part<QLineEdit>(*tab, "input_session")->setText(QStringLiteral("  SKEWB "));
    EXPECT_EQ(outline(*tab), (std::vector<std::string>{"Main +", "  Skewb"}));
    test::part<QLineEdit>(*tab, "input_session")->setText(QStringLiteral("5.20"));
    EXPECT_EQ(outline(*tab), (std::vector<std::string>{"Main +", "  Drills +", "    [2024-05-01 21:11] - 5.20s"}));
    // Clearing shows everything and keeps the expansions the search made.
    test::part<QLineEdit>(*tab, "input_session")->clear();
    EXPECT_EQ(outline(*tab), (std::vector<std::string>{"Main +", "  Drills +", "    [2024-05-01 21:11] - 5.20s",
                                                       "    [2024-05-01 21:10] - 5.10s", "  Skewb", "  Square-1",
                                                       "  3x3x3"}));
}

TEST_F(VisualizerTabTree, a_log_item_answers_the_model_and_takes_edits_as_any_item_does) {
    auto tab = make_tab();
    auto* tree = test::part<SessionTreeWidget>(*tab, "tree");
    QTreeWidgetItem* log = tree->topLevelItem(0)->child(0)->child(0);  // Main > Drills > its newest log
    ASSERT_EQ(log->text(0), QStringLiteral("[2024-05-01 21:11] - 5.20s"));

    // What the view reads goes through the model: the same roles as on the item.
    const QModelIndex main = tree->model()->index(0, 0);
    const QModelIndex shown = tree->model()->index(0, 0, tree->model()->index(0, 0, main));
    struct RoleCase {
        int role;
        QVariant expected;
    };
    const RoleCase roles[] = {
        {Qt::DisplayRole, QStringLiteral("[2024-05-01 21:11] - 5.20s")},
        {Qt::EditRole, QStringLiteral("[2024-05-01 21:11] - 5.20s")},
        {Qt::UserRole, 5},
        {SessionTreeWidget::KIND_ROLE, QStringLiteral("log")},
        {SessionTreeWidget::SIZE_ROLE, 3},
        {Qt::ToolTipRole, QVariant()},
    };
    for (const RoleCase& c : roles) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(tree->model()->data(shown, c.role).toString(), c.expected.toString());
        EXPECT_EQ(log->data(0, c.role).isValid(), c.expected.isValid());
    }

    // An edit is kept and announced once; setting the same value again is no change.
    std::vector<int> changed_columns;
    QObject::connect(tree, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int column) {
        if (item == log) changed_columns.push_back(column);
    });
    log->setText(0, QStringLiteral("Edited"));
    log->setText(0, QStringLiteral("Edited"));
    EXPECT_EQ(tree->model()->data(shown, Qt::DisplayRole).toString(), QStringLiteral("Edited"));
    EXPECT_EQ(log->data(0, Qt::EditRole).toString(), QStringLiteral("Edited"));
    EXPECT_EQ(changed_columns, std::vector<int>{0});
    // Roles and columns the log item does not hold itself are kept as well.
    log->setData(0, Qt::ToolTipRole, QStringLiteral("tip"));
    log->setData(0, SessionTreeWidget::SIZE_ROLE, -2);
    EXPECT_EQ(log->data(0, Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    EXPECT_EQ(log->data(0, SessionTreeWidget::SIZE_ROLE).toInt(), -2);
    EXPECT_EQ(changed_columns.size(), 3u);
}

TEST_F(VisualizerTabTree, the_line_edit_makes_a_root_session) {
    auto tab = make_tab();
    test::part<QLineEdit>(*tab, "input_session")->setText(QStringLiteral("  OH  "));
    tab->findChild<QPushButton*>(QStringLiteral("btn_add_session"))->click();
    EXPECT_EQ(db.get_ta_sessions_all().back(), (TimeAttackSessionRow{3, "OH", std::nullopt}));
    EXPECT_TRUE(test::part<QLineEdit>(*tab, "input_session")->text().isEmpty());
    ASSERT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItemCount(), 2);
    EXPECT_EQ(test::part<SessionTreeWidget>(*tab, "tree")->topLevelItem(1)->text(0), QStringLiteral("OH"));

    test::part<QLineEdit>(*tab, "input_session")->setText(QStringLiteral("   "));
    tab->findChild<QPushButton*>(QStringLiteral("btn_add_session"))->click();
    EXPECT_EQ(db.get_ta_sessions_all().size(), 3u);
}

}  // namespace
}  // namespace korvane
