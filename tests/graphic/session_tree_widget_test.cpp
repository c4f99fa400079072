// The session tree as the user works on it inside the Graphic Mode tab: what F1/F2/F3,
// drops and the context menu's entries leave in the store, the tooltips, and where
// new solves go once the current session is deleted.
#include "graphic/session_tree_widget.h"
#include "graphic/visualizer_tab.h"

#include "core/settings_manager.h"
#include "graphic/session_tree_pane.h"
#include "storage/database_manager.h"
#include "support/scripted_prompts.h"
#include "support/tab_parts.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "storage/time_attack_store.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <sstream>

namespace korvane {
namespace {

// Runs a real Graphic Mode tab on a temporary database and checks what keys, drops, menu entries
// and hovering in its session tree leave in the stored rows. TreeWorld seeds the sessions and
// logs, then finds items by kind and id, picks menu entries and prints the store as one line to
// compare with START. Questions the tree asks are answered by ScriptedPrompts, so an answer has to
// be given before the entry that asks for it. Actions that change rows may rebuild the tree, so
// items and points are looked up again afterwards instead of being kept. Rows written straight to
// the database appear only after _load_sessions_to_tree().
constexpr double T0 = 1714597620.0;  // 2024-05-01 21:07 UTC

// One store and one tab on it. Sessions and logs:
//   1 Main (root): logs 1 (oldest) and 2, both 3x3x3, straight under it
//   2 Drills (sub-session of Main): log 3 (3x3x3) and log 4 (Skewb), so two size groups
//   3 Other (root): log 5 (3x3x3, "Alice" at "Open") and log 6 (Skewb)
// The tree: Main > [Drills > [Skewb > 4, 3x3x3 > 3], 2, 1], Other > [Skewb > 6, 3x3x3 > 5].
class TreeWorld {
public:
    // The ids used throughout the tests (sessions 1 to 3, logs 1 to 6) come from the order of
    // these inserts, so a new row belongs at the end.
    TreeWorld() : settings(SettingsManager::reset_instance_for_tests(dir.file("app_settings.json"))) {
        db.create_ta_session("Main");
        db.create_ta_session("Drills", 1);
        db.create_ta_session("Other");
        // Each log is dated 60 seconds after the one before it, so "newest first" means descending
        // ids until a test changes a date or a session. The duration is in milliseconds (12340 is
        // shown as 12.34s) and the last argument is the cube size code: 3 for 3x3x3, -2 for Skewb.
        db.save_time_attack(1, T0, 4700, "R U", 0, {}, {}, 3);
        db.save_time_attack(1, T0 + 60, 5100, "U", 0, {}, {}, 3);
        db.save_time_attack(2, T0 + 120, 6000, "F", 0, {}, {}, 3);
        db.save_time_attack(2, T0 + 180, 9100, "R L", 0, {}, {}, -2);
        // The "<b>" in the scramble is there for the tooltip test, which expects it to come out as
        // &lt;b&gt;. This log also has a name and a competition, which the rename test needs.
        db.save_time_attack_extended(3, T0 + 240, 12340, "R U R' <b>", 0, {}, {}, "manual", std::string("Alice"),
                                     std::string("Open"), 3);
        db.save_time_attack(3, T0 + 300, 8000, "B", 0, {}, {}, -2);
        // Built after the rows are stored, so the first tree already holds them and the tests need
        // no reload before looking items up.
        tab = std::make_unique<VisualizerTab>(db, nullptr, clock);
    }
    ~TreeWorld() {
        // The tab has to go first: left to the member destructors, it would be destroyed after
        // this body, when the settings instance has already been cleared.
        tab.reset();
        SettingsManager::clear_instance_for_tests();
    }

    SessionTreeWidget& tree() const { return *test::part<SessionTreeWidget>(*tab, "tree"); }
    // The result is null when the tree has no such item, which tests use to prove that a row is
    // gone. For a size group, id is that of the session it belongs to.
    QTreeWidgetItem* item(SessionTreeKind kind, std::int64_t id) const { return tree().find_item(kind, id); }
    QTreeWidgetItem* log(std::int64_t id) const { return item(SessionTreeKind::LOG, id); }
    QTreeWidgetItem* session(std::int64_t id) const { return item(SessionTreeKind::SESSION, id); }

    // The store in one line: "id:name^parent[log ids newest first]" per session.
    std::string store() {
        // Sessions appear in the order the database returns them, which the expected strings rely
        // on being by id. Each session ends with a space, the last one too, so expected strings
        // need that trailing space.
        std::ostringstream out;
        for (const TimeAttackSessionRow& s : db.get_ta_sessions_all()) {
            out << s.id << ':' << s.name << '^' << (s.parent_id ? std::to_string(*s.parent_id) : "-") << '[';
            const char* sep = "";
            // The separator is empty before the first log and a comma from then on: logs 2 and 1
            // give "[2,1]", and a session without logs gives "[]".
            for (const TimeAttackLogRow& l : db.get_ta_logs_in_session_extended(s.id)) out << sep << l.id, sep = ",";
            out << "] ";
        }
        return out.str();
    }

    // Shown and laid out, so that points map to items.
    void show() {
        // The size leaves room for the whole seeded tree plus free space below it, which
        // empty_point() depends on.
        tab->resize(1500, 900);
        tab->show();
        // A fatal assertion in a helper returns from the helper only; the test is marked as failed
        // but carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    }
    // Points are in viewport coordinates, as itemAt() takes them. The item has to be visible,
    // since one under a collapsed parent has no rectangle to click.
    QPoint point_of(const QTreeWidgetItem* it) const { return tree().visualItemRect(it).center(); }
    // Five pixels in from the bottom left corner. It stays empty only while the rows do not fill
    // the height of the view.
    QPoint empty_point() const { return QPoint(5, tree().viewport()->height() - 5); }

    // The context menu at point, "-" for a separator.
    std::vector<std::string> entries(const QPoint& at) {
        std::vector<std::string> out;
        // The menu is built but not executed, so no modal loop waits for a user. The unique_ptr
        // deletes it once the texts are copied.
        const std::unique_ptr<QMenu> menu = tree().build_context_menu(at);
        for (const QAction* a : menu->actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    // Picks one entry of the context menu at point.
    void choose(const QPoint& at, const QString& entry) {
        // The menu is held until the function returns, so the triggered action stays alive while
        // its handler runs, even if that handler rebuilds the tree.
        std::unique_ptr<QMenu> menu = tree().build_context_menu(at);
        // The text has to match in full, including dots and the Japanese half of bilingual
        // entries. A missing entry is reported as a failure without stopping the test.
        for (QAction* a : menu->actions())
            if (a->text() == entry) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }

    // The order of these members matters. The directory comes first because the settings and the
    // database are opened on paths inside it, and it is destroyed last, after the database. The
    // tab comes last because it is built from the database and the clock.
    test::TempDataDir dir;
    SettingsManager& settings;
    test::TestClock clock;
    DatabaseManager db{dir.file("replay_data.db"), "replay"};
    std::unique_ptr<VisualizerTab> tab;
};

// The seeded rows as store() prints them. A case that expects START back expects that nothing was
// changed.
const std::string START = "1:Main^-[2,1] 2:Drills^1[4,3] 3:Other^-[6,5] ";

// Opens the tree's drop handler to the test.
struct DropAccess : SessionTreeWidget {
    using SessionTreeWidget::dropEvent;
};

// With rows in id order this is the session created last. It returns a copy because the list it
// reads from is a temporary, and it needs at least one session to exist.
TimeAttackSessionRow db_last(TreeWorld& w) { return w.db.get_ta_sessions_all().back(); }

// Gives for example "log 2" or "size_group 3", and "none" when there is no item or the item has no
// reference.
std::string ref_text(const std::optional<TreeItemRef>& ref) {
    if (!ref) return "none";
    return std::string(session_tree_kind_word(ref->kind)) + " " + std::to_string(ref->id);
}

// F1 moves up, F2 moves down and F3 moves out to the parent session. Every case runs twice, with
// the key sent to the tree and to the tab, and both have to give the same result.
TEST(SessionTreeWidget, keys_move_logs_and_sessions_in_the_store_through_the_tree_or_the_tab) {
    using K = SessionTreeKind;
    struct Case {
        const char* what;
        K kind;
        std::int64_t id;
        int key;
        std::string store;     // the store afterwards
        std::string selected;  // the current item afterwards
    };
    // Log 2 is dated T0 + 60 and log 1 T0, so swapping their dates turns Main's [2,1] into [1,2].
    // F1 on log 2 does nothing because its upper neighbour is a session. Log 4 moved to Main comes
    // first there, since T0 + 180 is the newest date. Swapping sessions 1 and 3 exchanges name and
    // logs, and Drills follows Main by getting parent 3; the selection follows too, so it ends on
    // id 3.
    const Case cases[] = {
        {"F1 on a log just below a sub-session", K::LOG, 2, Qt::Key_F1, START, "log 2"},
        {"F2 on a log swaps its date with the next log", K::LOG, 2, Qt::Key_F2,
         "1:Main^-[1,2] 2:Drills^1[4,3] 3:Other^-[6,5] ", "log 2"},
        {"F1 on the last log swaps it upwards", K::LOG, 1, Qt::Key_F1, "1:Main^-[1,2] 2:Drills^1[4,3] 3:Other^-[6,5] ",
         "log 1"},
        {"F2 on the last child", K::LOG, 1, Qt::Key_F2, START, "log 1"},
        {"F1 on the first top-level session", K::SESSION, 1, Qt::Key_F1, START, "session 1"},
        {"F2 on a session swaps everything but the ids", K::SESSION, 1, Qt::Key_F2,
         "1:Other^-[6,5] 2:Drills^3[4,3] 3:Main^-[2,1] ", "session 3"},
        {"F2 on a sub-session above logs", K::SESSION, 2, Qt::Key_F2, START, "session 2"},
        {"F3 on a log in a group of a sub-session", K::LOG, 4, Qt::Key_F3,
         "1:Main^-[4,2,1] 2:Drills^1[3] 3:Other^-[6,5] ", "log 4"},
        {"F3 on a log in a group of a root session", K::LOG, 6, Qt::Key_F3, START, "log 6"},
        {"F3 on a log straight under a root session", K::LOG, 2, Qt::Key_F3, START, "log 2"},
        {"F3 on a sub-session of a root", K::SESSION, 2, Qt::Key_F3, "1:Main^-[2,1] 2:Drills^-[4,3] 3:Other^-[6,5] ",
         "session 2"},
        {"F3 on a top-level session", K::SESSION, 3, Qt::Key_F3, START, "session 3"},
        {"F3 on a size group", K::SIZE_GROUP, 3, Qt::Key_F3, START, "size_group 3"},
    };
    for (const bool through_tab : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (through_tab ? " (tab)" : " (tree)"));
            // Every case gets its own store, since the keys change rows and the expected strings
            // all start from START.
            TreeWorld w;
            ASSERT_EQ(w.store(), START);
            QTreeWidgetItem* it = w.item(c.kind, c.id);
            ASSERT_NE(it, nullptr);
            // The keys act on the current item, so it is set before the key is sent.
            w.tree().setCurrentItem(it);
            if (through_tab)
                QTest::keyClick(w.tab.get(), static_cast<Qt::Key>(c.key));
            else
                QTest::keyClick(&w.tree(), static_cast<Qt::Key>(c.key));
            EXPECT_EQ(w.store(), c.store);
            // The current item is read from the tree again, not through the earlier pointer, which
            // a rebuild may have left dangling.
            EXPECT_EQ(ref_text(SessionTreeWidget::item_ref(w.tree().currentItem())), c.selected);
        }
    }
}

// Expansion belongs to the session id while name, logs and sub-sessions change places. Id 1 was
// open and id 3 closed, and that has to hold after the swap.
TEST(SessionTreeWidget, a_session_swap_keeps_the_expansion_in_place_and_shows_the_moved_contents) {
    TreeWorld w;
    w.session(3)->setExpanded(false);  // Other collapsed, Main expanded
    w.tree().setCurrentItem(w.session(3));
    QTest::keyClick(&w.tree(), Qt::Key_F1);
    // Both items are fetched after the key press, because the swap can replace the items that
    // existed before it.
    QTreeWidgetItem* first = w.tree().topLevelItem(0);
    QTreeWidgetItem* second = w.tree().topLevelItem(1);
    EXPECT_EQ(first->text(0), QStringLiteral("Other"));
    EXPECT_TRUE(first->isExpanded()) << "session 1 stays expanded, now holding Other's contents";
    EXPECT_EQ(second->text(0), QStringLiteral("Main"));
    // Drills is now stored under id 3, so it shows below the second item. child() finds it even
    // though that item is collapsed.
    EXPECT_EQ(second->child(0)->text(0), QStringLiteral("Drills"));
    // The selection follows the contents: Other was selected as id 3 and is now selected as id 1.
    EXPECT_EQ(w.tree().currentItem(), first);
}

TEST(SessionTreeWidget, drops_move_logs_and_sessions_and_refuse_the_rest) {
    using K = SessionTreeKind;
    struct Case {
        const char* what;
        K dragged_kind;
        std::int64_t dragged;
        std::optional<std::pair<K, std::int64_t>> target;  // none: empty space
        std::string store;
        bool accepted;
    };
    // Log 1 keeps its date T0 when it moves, so it lands behind 6 and 5 in Other. Dropping Main
    // onto Drills has to be refused because Drills' parent is Main, and each would then be the
    // other's ancestor. Only sessions take drops; a log, a size group and empty space do not.
    const Case cases[] = {
        {"a log onto a session", K::LOG, 1, {{K::SESSION, 3}}, "1:Main^-[2] 2:Drills^1[4,3] 3:Other^-[6,5,1] ", true},
        {"a session onto another", K::SESSION, 2, {{K::SESSION, 3}}, "1:Main^-[2,1] 2:Drills^3[4,3] 3:Other^-[6,5] ",
         true},
        {"a session onto its own child", K::SESSION, 1, {{K::SESSION, 2}}, START, false},
        {"a session onto itself", K::SESSION, 2, {{K::SESSION, 2}}, START, false},
        {"a log onto a log", K::LOG, 1, {{K::LOG, 5}}, START, false},
        {"a log onto a size group", K::LOG, 1, {{K::SIZE_GROUP, 3}}, START, false},
        {"a log onto empty space", K::LOG, 1, std::nullopt, START, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeWorld w;
        w.show();
        // The dragged item is the current one. The mime data below is empty and no drag is
        // running, so nothing else tells the handler what is being moved.
        w.tree().setCurrentItem(w.item(c.dragged_kind, c.dragged));
        const QPoint at = c.target ? w.point_of(w.item(c.target->first, c.target->second)) : w.empty_point();
        // These two checks make sure the point really hits the intended target, or really hits
        // nothing, before the drop is judged.
        ASSERT_TRUE(!c.target || w.tree().itemAt(at) == w.item(c.target->first, c.target->second));
        ASSERT_TRUE(c.target || w.tree().itemAt(at) == nullptr);
        QMimeData data;
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event starts out refused, so an accepted state afterwards can only come from the
        // handler. The member pointer is named through DropAccess to pass the access check, but
        // its type is that of a SessionTreeWidget member, so it can be applied to the tree itself.
        drop.setAccepted(false);
        // Sent through the application, a drop without a drag in progress reaches no widget.
        (w.tree().*(&DropAccess::dropEvent))(&drop);
        EXPECT_EQ(w.store(), c.store);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        // Accepted as a copy, so the end of the drag removes no rows from the rebuilt view.
        if (c.accepted) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
    }
}

TEST(SessionTreeWidget, the_header_and_the_menus_of_each_kind) {
    TreeWorld w;
    w.show();
    EXPECT_FALSE(w.tree().isHeaderHidden());
    EXPECT_EQ(w.tree().headerItem()->text(0), QStringLiteral("Sessions / Logs"));
    // The lists are compared as a whole, so the order of the entries and the place of the
    // separators count as well.
    EXPECT_EQ(w.entries(w.empty_point()), (std::vector<std::string>{"Add Root Session"}));
    EXPECT_EQ(w.entries(w.point_of(w.session(2))),
              (std::vector<std::string>{"Add Sub-Session", "Rename", "Delete Session"}));
    EXPECT_EQ(w.entries(w.point_of(w.log(1))),
              (std::vector<std::string>{"Rename", "-", "Change Cube Size...", "-", "Copy Scramble",
                                        "Copy Reverse Scramble", "-", "Delete Log"}));
    // Both languages are part of one entry text. The size group test picks entries by these same
    // strings, so a changed label has to be changed there too.
    EXPECT_EQ(w.entries(w.point_of(w.item(SessionTreeKind::SIZE_GROUP, 2))),
              (std::vector<std::string>{"Rename Group / グループ名変更", "Change Cube Size for All... / 全ログのサイズ変更", "-",
                                        "Move Logs to Session... / ログを別セッションに移動", "-",
                                        "Delete All Logs in Group / グループ内の全ログを削除"}));
}

TEST(SessionTreeWidget, session_entries_create_rename_and_ask_before_deleting) {
    // Declared before the world, so it is destroyed after it and is still in place while the tab
    // is taken down.
    test::ScriptedPrompts prompts;
    TreeWorld w;
    w.show();

    // The spaces around the name are expected to be trimmed: "  Blind " is stored as "Blind".
    prompts.answer(QStringLiteral("  Blind "));
    w.choose(w.empty_point(), QStringLiteral("Add Root Session"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("New Session"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Name:"));
    EXPECT_EQ(db_last(w), (TimeAttackSessionRow{4, "Blind", std::nullopt}));
    ASSERT_NE(w.session(4), nullptr) << "the tree was rebuilt";

    // A sub-session gets the clicked session as its parent, here 2. That puts OH two levels below
    // Main, which the deletion at the end relies on.
    prompts.answer(QStringLiteral("OH"));
    w.choose(w.point_of(w.session(2)), QStringLiteral("Add Sub-Session"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("New Sub-Session"));
    EXPECT_EQ(db_last(w), (TimeAttackSessionRow{5, "OH", 2}));

    // Cancelled or empty: nothing.
    prompts.answer(QVariant());
    w.choose(w.point_of(w.session(2)), QStringLiteral("Add Sub-Session"));
    prompts.answer(QStringLiteral("   "));
    w.choose(w.point_of(w.session(2)), QStringLiteral("Rename"));
    // Three seeded sessions plus Blind and OH make five. Index 1 is session 2, as the rows come in
    // id order.
    EXPECT_EQ(w.db.get_ta_sessions_all().size(), 5u);
    EXPECT_EQ(w.db.get_ta_sessions_all()[1].name, "Drills");

    prompts.answer(QStringLiteral("Drills 2"));
    w.choose(w.point_of(w.session(2)), QStringLiteral("Rename"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Rename"));
    EXPECT_EQ(prompts.last().initial, QStringLiteral("Drills"));
    EXPECT_EQ(w.db.get_ta_sessions_all()[1].name, "Drills 2");
    EXPECT_EQ(w.session(2)->text(0), QStringLiteral("Drills 2"));

    // No: nothing deleted. Yes: Main, its sub-sessions and all their logs.
    prompts.answer(static_cast<int>(QMessageBox::No));
    w.choose(w.point_of(w.session(1)), QStringLiteral("Delete Session"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Delete session and ALL logs inside?"));
    EXPECT_EQ(w.db.get_ta_sessions_all().size(), 5u);
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(w.session(1)), QStringLiteral("Delete Session"));
    // Deleting session 1 takes Drills (2) and, one level further down, OH (5) with it. Only the
    // two other root sessions are left.
    EXPECT_EQ(w.store(), "3:Other^-[6,5] 4:Blind^-[] ");
    for (const std::int64_t log : {1, 2, 3, 4}) EXPECT_FALSE(w.db.get_ta_log_details(log)) << log;
    EXPECT_EQ(w.session(1), nullptr);
}

// Deletes sessions step by step until none is left and checks which id the tab moves to, since new
// solves are saved under that id.
TEST(SessionTreeWidget, deleting_the_current_session_or_an_ancestor_hands_the_tab_to_the_lowest_left) {
    test::ScriptedPrompts prompts;
    TreeWorld w;
    w.show();
    EXPECT_EQ(w.tab->current_session_id(), 1);

    // Another session deleted: the current one stays.
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(w.session(3)), QStringLiteral("Delete Session"));
    EXPECT_EQ(w.tab->current_session_id(), 1);

    // The current session's ancestor deleted: the lowest remaining session takes over.
    w.db.create_ta_session("Later");  // 4
    w.db.create_ta_session("Last");   // 5
    // The two sessions were written straight to the database, so the tree has to be reloaded
    // before they can be found or clicked.
    w.tab->_load_sessions_to_tree();
    // A click on a session makes it the tab's current one. Drills is chosen so that deleting its
    // parent Main removes the current session indirectly.
    QTest::mouseClick(w.tree().viewport(), Qt::LeftButton, {}, w.point_of(w.session(2)));
    ASSERT_EQ(w.tab->current_session_id(), 2);
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(w.session(1)), QStringLiteral("Delete Session"));
    // Sessions 1 and 2 are gone now and 3 was deleted before, which leaves 4 and 5, and 4 is the
    // lowest.
    EXPECT_EQ(w.tab->current_session_id(), 4);

    // The current session itself, then the last one: a new "Default Session".
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(w.session(4)), QStringLiteral("Delete Session"));
    EXPECT_EQ(w.tab->current_session_id(), 5);
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(w.session(5)), QStringLiteral("Delete Session"));
    // The replacement gets id 6, not 1: ids of deleted sessions are not given out again.
    EXPECT_EQ(w.store(), "6:Default Session^-[] ");
    EXPECT_EQ(w.tab->current_session_id(), 6);
    ASSERT_EQ(w.tree().topLevelItemCount(), 1);
    EXPECT_EQ(w.tree().topLevelItem(0)->text(0), QStringLiteral("Default Session"));
}

TEST(SessionTreeWidget, log_entries_rename_resize_copy_and_delete) {
    test::ScriptedPrompts prompts;
    TreeWorld w;
    w.show();

    // The proposal drops the time tail; the automatic name is the stored name.
    ASSERT_EQ(w.log(5)->text(0), QStringLiteral("Alice - Open - 12.34s"));
    // The time tail is cut from the answer before it is stored, so the name becomes "Cuber" and
    // the displayed text does not carry the time twice.
    prompts.answer(QStringLiteral("Cuber - 12.34s"));
    w.choose(w.point_of(w.log(5)), QStringLiteral("Rename"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Rename Log"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("New name:\n(Empty for auto: Alice)"));
    EXPECT_EQ(prompts.last().initial, QStringLiteral("Alice - Open"));
    std::optional<TimeAttackLogDetails> details = w.db.get_ta_log_details_extended(5);
    EXPECT_EQ(details->cuber_name, "Cuber");
    EXPECT_EQ(details->competition, std::nullopt) << "a rename clears the competition";
    EXPECT_EQ(w.log(5)->text(0), QStringLiteral("Cuber - 12.34s"));

    // A blank answer means the automatic name. That is the stored name, "Cuber" by now, so nothing
    // changes.
    prompts.answer(QStringLiteral("  "));
    w.choose(w.point_of(w.log(5)), QStringLiteral("Rename"));
    EXPECT_EQ(w.db.get_ta_log_details_extended(5)->cuber_name, "Cuber");
    // "Unknown" does not count as a stored name, so the automatic name falls back to "Log_" plus
    // the id.
    w.db.rename_ta_log(5, std::string("Unknown"));
    w.tab->_load_sessions_to_tree();
    // An empty string is a confirmed empty answer and applies the automatic name; the invalid
    // QVariant further down stands for a cancelled prompt.
    prompts.answer(QString());
    w.choose(w.point_of(w.log(5)), QStringLiteral("Rename"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("New name:\n(Empty for auto: Log_5)"));
    EXPECT_EQ(w.db.get_ta_log_details_extended(5)->cuber_name, "Log_5");
    prompts.answer(QVariant());
    w.choose(w.point_of(w.log(5)), QStringLiteral("Rename"));
    EXPECT_EQ(w.db.get_ta_log_details_extended(5)->cuber_name, "Log_5") << "cancel changes nothing";

    // Change Cube Size: the log moves into the Skewb group of Main.
    prompts.answer(QStringLiteral("Skewb"));
    // Main held only 3x3x3 logs, shown without groups. Making log 1 a Skewb log gives it two
    // sizes, so both logs now sit in groups.
    w.choose(w.point_of(w.log(1)), QStringLiteral("Change Cube Size..."));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Change cube size for this log:\nCurrent: 3x3"));
    EXPECT_EQ(w.db.get_ta_log_details(1)->cube_size, -2);
    ASSERT_NE(w.log(1)->parent(), nullptr);
    EXPECT_EQ(w.log(1)->parent()->text(0), QStringLiteral("Skewb"));
    EXPECT_EQ(w.log(1)->data(0, SessionTreeWidget::SIZE_ROLE).toInt(), -2);
    EXPECT_TRUE(w.log(1)->parent()->isExpanded()) << "the changed log stays in sight";
    EXPECT_EQ(w.tree().currentItem(), w.log(1));
    EXPECT_TRUE(w.log(2)->parent()->isExpanded()) << "the new group of the other log opens with its session";
    // Focusing a log opens its ancestors, so point_of() has a visible row to aim at.
    test::part<SessionTreePane>(*w.tab, "session_tree_pane")->focus_log(1);
    prompts.answer(QVariant());
    w.choose(w.point_of(w.log(1)), QStringLiteral("Change Cube Size..."));
    EXPECT_EQ(prompts.last().text, QStringLiteral("Change cube size for this log:\nCurrent: SKEWB"));
    EXPECT_EQ(w.db.get_ta_log_details(1)->cube_size, -2);

    w.choose(w.point_of(w.log(1)), QStringLiteral("Copy Scramble"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("R U"));
    w.choose(w.point_of(w.log(1)), QStringLiteral("Copy Reverse Scramble"));
    // The reverse undoes the scramble: the moves run backwards and each is inverted, so "R U"
    // becomes "U' R'".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("U' R'"));

    // The number of prompts before the deletion; an equal number afterwards proves that no
    // question was asked.
    const std::size_t asked = prompts.shown().size();
    test::part<SessionTreePane>(*w.tab, "session_tree_pane")->focus_log(2);
    w.choose(w.point_of(w.log(2)), QStringLiteral("Delete Log"));
    EXPECT_EQ(prompts.shown().size(), asked) << "no confirmation";
    EXPECT_FALSE(w.db.get_ta_log_details(2));
    EXPECT_EQ(w.log(2), nullptr);
}

TEST(SessionTreeWidget, size_group_entries_rename_resize_move_and_delete_the_groups_logs) {
    test::ScriptedPrompts prompts;
    TreeWorld w;
    w.show();
    // Looks the group up on each call, because a rebuild replaces the items. It gives null when
    // the session has no group of that size, or no groups at all.
    const auto group = [&](std::int64_t session, CubeSizeCode code) { return w.tree().find_size_group(session, code); };

    // A rename changes the shown name only.
    prompts.answer(QStringLiteral("Mine"));
    w.choose(w.point_of(group(2, -2)), QStringLiteral("Rename Group / グループ名変更"));
    EXPECT_EQ(prompts.last().initial, QStringLiteral("Skewb"));
    EXPECT_EQ(group(2, -2)->text(0), QStringLiteral("Mine"));
    EXPECT_EQ(w.store(), START);
    // The new name lives only in the tree item, so a reload brings back the name derived from the
    // size.
    w.tab->_load_sessions_to_tree();
    EXPECT_EQ(group(2, -2)->text(0), QStringLiteral("Skewb"));

    // Resizing every Skewb log of Drills to 3x3 leaves one puzzle: the groups go.
    prompts.answer(QStringLiteral("3x3"));
    w.choose(w.point_of(group(2, -2)), QStringLiteral("Change Cube Size for All... / 全ログのサイズ変更"));
    EXPECT_EQ(prompts.last().text, QStringLiteral("New size:"));
    EXPECT_EQ(w.db.get_ta_log_details(4)->cube_size, 3);
    EXPECT_EQ(w.db.get_ta_log_details(6)->cube_size, -2) << "only that session's group";
    EXPECT_EQ(group(2, -2), nullptr);
    EXPECT_EQ(w.log(4)->parent(), w.session(2));

    // Two sessions named "Drills": the chosen entry is found by its row, not by its name.
    w.db.create_ta_session("Drills");  // 4
    w.tab->_load_sessions_to_tree();
    // When names repeat, the choices carry the id in brackets, so the answer has to be given in
    // that form.
    prompts.answer(QStringLiteral("Drills (id 4)"));
    w.choose(w.point_of(group(3, -2)), QStringLiteral("Move Logs to Session... / ログを別セッションに移動"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Move to Session / 移動先セッション"));
    // Log 6 was Other's only Skewb log, so Other keeps just log 5 and the new session 4 holds log
    // 6.
    EXPECT_EQ(w.store(), "1:Main^-[2,1] 2:Drills^1[4,3] 3:Other^-[5] 4:Drills^-[6] ");

    // Delete all: the count in the question; No keeps them, Yes deletes them with their moves.
    w.db.save_time_attack(1, T0 + 400, 7000, "D", 0, {}, {}, -1);  // 7, a Square-1 log in Main
    w.db.save_time_attack(1, T0 + 460, 7100, "D", 0, {}, {}, -1);  // 8
    // Main now mixes sizes 3 and -1, so after the reload it has a Square-1 group with logs 7 and 8
    // in it.
    w.tab->_load_sessions_to_tree();
    prompts.answer(static_cast<int>(QMessageBox::No));
    w.choose(w.point_of(group(1, -1)), QStringLiteral("Delete All Logs in Group / グループ内の全ログを削除"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Delete All Logs / 全ログ削除"));
    EXPECT_EQ(prompts.last().text,
              QString::fromUtf8("Delete all 2 logs in this group?\nこのグループの2件のログをすべて削除しますか？"));
    // After No the logs and their group are still there, which lets the same entry be picked again
    // with Yes.
    EXPECT_TRUE(w.db.get_ta_log_details(7));
    prompts.answer(static_cast<int>(QMessageBox::Yes));
    w.choose(w.point_of(group(1, -1)), QStringLiteral("Delete All Logs in Group / グループ内の全ログを削除"));
    EXPECT_EQ(w.store(), "1:Main^-[2,1] 2:Drills^1[4,3] 3:Other^-[5] 4:Drills^-[6] ");
    EXPECT_EQ(group(1, -1), nullptr);
}

TEST(SessionTreeWidget, a_size_change_keeps_the_logs_of_an_open_session_in_sight) {
    // Pyra: Pyraminx logs 7 and 8 straight under it, opened by the user. A change makes
    // groups no stored state can name; they open with the session, those the user
    // closed stay closed.
    test::ScriptedPrompts prompts;
    TreeWorld w;
    w.db.create_ta_session("Pyra");  // 4
    w.db.save_time_attack(4, T0 + 400, 7000, "U L R", 0, {}, {{"U'", 0}}, -3);  // 7
    w.db.save_time_attack(4, T0 + 460, 7100, "U B", 0, {}, {{"U'", 0}}, -3);    // 8
    w.tab->_load_sessions_to_tree();
    w.show();
    w.session(4)->setExpanded(true);
    const auto group = [&](CubeSizeCode code) { return w.tree().find_size_group(4, code); };
    // Walks from the log's parent up to the top level; a single collapsed ancestor is enough to
    // hide the log. The log itself has to exist in the tree.
    const auto in_sight = [&](std::int64_t log) {
        for (const QTreeWidgetItem* up = w.log(log)->parent(); up != nullptr; up = up->parent())
            if (!up->isExpanded()) return false;
        return true;
    };

    prompts.answer(QStringLiteral("Square-1"));
    // Log 7 becomes Square-1 (-1) while log 8 stays Pyraminx (-3), so a session without groups
    // suddenly has two.
    w.choose(w.point_of(w.log(7)), QStringLiteral("Change Cube Size..."));
    ASSERT_NE(group(-1), nullptr);
    ASSERT_NE(group(-3), nullptr);
    EXPECT_EQ(w.log(7)->parent(), group(-1));
    EXPECT_TRUE(in_sight(7));
    EXPECT_TRUE(in_sight(8));
    EXPECT_EQ(w.tree().currentItem(), w.log(7));

    // A 3x3x3 group the user closes stays closed; the new Skewb group opens.
    w.db.save_time_attack(4, T0 + 500, 7300, "R", 0, {}, {{"R'", 0}}, 3);  // 9
    w.tab->_load_sessions_to_tree();
    // Closed after the reload, so this is the state the next rebuild has to carry over.
    group(3)->setExpanded(false);
    prompts.answer(QStringLiteral("Skewb"));
    w.choose(w.point_of(group(-3)), QStringLiteral("Change Cube Size for All... / 全ログのサイズ変更"));
    // Log 8 was the only one left in the Pyraminx group, so that group disappears and a Skewb
    // group takes its place. The session now has groups -1, -2 and 3.
    EXPECT_EQ(group(-3), nullptr);
    ASSERT_NE(group(-2), nullptr);
    EXPECT_TRUE(in_sight(8));
    EXPECT_TRUE(in_sight(7));
    EXPECT_FALSE(group(3)->isExpanded());
}

TEST(SessionTreeWidget, tooltips_are_escaped_and_read_once_per_build) {
    TreeWorld w;
    w.show();
    // Sends a mouse move without buttons straight to the viewport. sendEvent() returns only after
    // the event was handled, so the tooltip can be read at once.
    const auto hover = [&](const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, w.tree().viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.tree().viewport(), &move);
        return w.tree().toolTip();
    };
    // Qt reports moves without a pressed button only to widgets with mouse tracking. The moves
    // sent here would arrive without it, so the flag is checked on its own.
    EXPECT_TRUE(w.tree().hasMouseTracking());
    const QString alice = QStringLiteral("<b>Alice - Open - 12.34s</b><br>Time: 12.34s<br>Scramble: R U R' &lt;b&gt;");
    EXPECT_EQ(hover(w.point_of(w.log(5))), alice);
    EXPECT_EQ(hover(w.point_of(w.session(3))), QStringLiteral("<b>Session:</b> Other"));
    EXPECT_EQ(hover(w.point_of(w.tree().find_size_group(3, -2))), Qt::convertFromPlainText(QStringLiteral("Skewb")));
    // Moving to empty space has to clear the text, or the tooltip of the last item would stay.
    EXPECT_EQ(hover(w.empty_point()), QString());

    // A rebuild forgets what was read: the renamed log shows its new name.
    w.db.rename_ta_log(5, std::string("Bob"));
    w.tab->_load_sessions_to_tree();
    // The competition is missing from the new text because a rename clears it.
    const QString bob = QStringLiteral("<b>Bob - 12.34s</b><br>Time: 12.34s<br>Scramble: R U R' &lt;b&gt;");
    EXPECT_EQ(hover(w.point_of(w.log(5))), bob);
    // Read once per build: with the log gone behind the tree's back, the details read stay.
    w.db.time_attack().delete_ta_log(5);
    // The tree is not reloaded after the deletion, so the item of log 5 still exists and can be
    // hovered.
    EXPECT_EQ(hover(w.point_of(w.log(5))), bob);
}

TEST(SessionTreeWidget, the_tab_focuses_a_log_by_its_id) {
    TreeWorld w;
    test::part<QPushButton>(*w.tab, "btn_tree_toggle")->click();  // everything collapsed
    ASSERT_FALSE(w.session(2)->isExpanded());
    // No id clears the current item, so the selection checked next can only come from focusing log
    // 4.
    test::part<SessionTreePane>(*w.tab, "session_tree_pane")->focus_log(std::nullopt);
    EXPECT_EQ(w.tree().currentItem(), nullptr);
    // Log 4 lies three levels down, in the Skewb group of Drills inside Main. All three have to be
    // opened to bring it into view.
    test::part<SessionTreePane>(*w.tab, "session_tree_pane")->focus_log(4);
    EXPECT_EQ(w.tree().currentItem(), w.log(4));
    EXPECT_TRUE(w.session(1)->isExpanded());
    EXPECT_TRUE(w.session(2)->isExpanded());
    EXPECT_TRUE(w.tree().find_size_group(2, -2)->isExpanded());
    test::part<SessionTreePane>(*w.tab, "session_tree_pane")->focus_log(99);
    EXPECT_EQ(w.tree().currentItem(), w.log(4)) << "an unknown id changes nothing";
}

}  // namespace
}  // namespace korvane

