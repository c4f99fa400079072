#include "graphic/session_tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Kind = SessionTreeKind;

TimeAttackLogRow log_row(std::int64_t id, CubeSizeCode size, std::string name = {}) {
    TimeAttackLogRow row;
    row.id = id;
    row.date_str = "2024-05-01 12:3" + std::to_string(id % 10);
    row.time_str = "4.70s";
    row.display_name = std::move(name);
    row.cube_size = size;
    return row;
}

// "kind:id[:code] label" per node, children indented by two blanks, for whole-tree
// comparisons that show where a node went.
void outline(const std::vector<SessionTreeNode>& nodes, int depth, std::vector<std::string>& out) {
    for (const SessionTreeNode& n : nodes) {
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += std::string(session_tree_kind_word(n.kind)) + ":" + std::to_string(n.id);
        if (n.size_code) line += ":" + std::to_string(*n.size_code);
        line += " " + n.label;
        out.push_back(line);
        outline(n.children, depth + 1, out);
    }
}

std::vector<std::string> outline(const std::vector<SessionTreeNode>& nodes) {
    std::vector<std::string> out;
    outline(nodes, 0, out);
    return out;
}

TEST(SessionTreeModel, sessions_nest_and_logs_of_several_puzzles_split_into_size_groups) {
    const std::vector<TimeAttackSessionRow> sessions = {
        {4, "Child of one", 1}, {1, "Main", std::nullopt}, {2, "Zero parent", 0},
        {3, "Missing parent", 99}, {5, "Other child", 1},
    };
    std::map<std::int64_t, std::vector<TimeAttackLogRow>> logs;
    logs[1] = {log_row(10, 3, "Cuber - 4.70s"), log_row(11, 3)};
    logs[4] = {log_row(20, 3), log_row(21, -2), log_row(22, 4), log_row(23, -2), log_row(24, -1)};
    const std::vector<std::string> expected = {
        "session:1 Main",
        "  session:4 Child of one",
        "    size_group:4:-2 Skewb",
        "      log:21:-2 [2024-05-01 12:31] 4.70s",
        "      log:23:-2 [2024-05-01 12:33] 4.70s",
        "    size_group:4:-1 Square-1",
        "      log:24:-1 [2024-05-01 12:34] 4.70s",
        "    size_group:4:3 3x3x3",
        "      log:20:3 [2024-05-01 12:30] 4.70s",
        "    size_group:4:4 4x4x4",
        "      log:22:4 [2024-05-01 12:32] 4.70s",
        "  session:5 Other child",
        "  log:10:3 Cuber - 4.70s",
        "  log:11:3 [2024-05-01 12:31] 4.70s",
        "session:2 Zero parent",
        "session:3 Missing parent",
    };
    EXPECT_EQ(outline(build_session_tree(sessions, logs)), expected);
}

TEST(SessionTreeModel, one_list_of_labels_gives_the_tree_of_the_per_session_lists_in_any_session_order) {
    const std::vector<TimeAttackSessionRow> sessions = {{1, "Main", std::nullopt}, {2, "Child", 1}};
    std::map<std::int64_t, std::vector<TimeAttackLogRow>> per_session;
    per_session[1] = {log_row(12, 3), log_row(10, -2), log_row(11, 3)};
    per_session[2] = {log_row(21, 2), log_row(20, 2)};
    const std::vector<std::string> expected = outline(build_session_tree(sessions, per_session));
    // Grouped by session, and with the sessions' logs interleaved: each session
    // keeps its own logs in their order; a log of no listed session is not shown.
    const auto label = [](std::int64_t id, std::int64_t session, CubeSizeCode code) {
        return TimeAttackLogLabel{id, session, code, session_tree_log_label(log_row(id, code))};
    };
    const std::vector<std::vector<TimeAttackLogLabel>> lists = {
        {label(12, 1, 3), label(10, 1, -2), label(11, 1, 3), label(21, 2, 2), label(20, 2, 2)},
        {label(21, 2, 2), label(12, 1, 3), label(99, 7, 3), label(20, 2, 2), label(10, 1, -2), label(11, 1, 3)},
    };
    for (const auto& list : lists) EXPECT_EQ(outline(build_session_tree_from_labels(sessions, list)), expected);
    EXPECT_EQ(expected.size(), 9u);  // both sessions, two size groups, five logs
}

TEST(SessionTreeModel, sessions_on_a_parent_cycle_stand_at_the_top_with_nothing_lost) {
    const std::vector<TimeAttackSessionRow> sessions = {
        {1, "A", 2}, {2, "B", 1}, {3, "Under A", 1}, {4, "Self", 4},
    };
    const std::vector<std::string> expected = {
        "session:1 A", "session:2 B", "session:3 Under A", "session:4 Self",
    };
    EXPECT_EQ(outline(build_session_tree(sessions, {})), expected);
}

TEST(SessionTreeModel, labels_and_size_choices) {
    EXPECT_EQ(size_group_label(-3), "Pyraminx");
    EXPECT_EQ(size_group_label(7), "7x7x7");
    EXPECT_EQ(size_code_name(-1), "SQUARE1");
    EXPECT_EQ(size_code_name(-2), "SKEWB");
    EXPECT_EQ(size_code_name(3), "3x3");
    ASSERT_EQ(size_choices().size(), 9u);
    EXPECT_STREQ(size_choices()[6].label, "Square-1");
    EXPECT_EQ(size_choice_index(-3), 8);
    EXPECT_EQ(size_choice_index(2), 0);
    EXPECT_EQ(size_choice_index(0), 1);   // unknown -> "3x3"
    EXPECT_EQ(size_choice_index(12), 1);
    EXPECT_EQ(session_tree_kind_from_word("size_group"), Kind::SIZE_GROUP);
    EXPECT_EQ(session_tree_kind_from_word("other"), std::nullopt);
    // The target choice tells sessions of one name apart, so a row names one session.
    EXPECT_EQ(session_choice_labels({{1, "Main", std::nullopt}, {2, "Drills", 1}, {4, "Drills", std::nullopt}}),
              (std::vector<std::string>{"Main", "Drills (id 2)", "Drills (id 4)"}));
    EXPECT_TRUE(session_choice_labels({}).empty());
}

TEST(SessionTreeModel, the_expanded_list_is_read_and_written) {
    using json = nlohmann::ordered_json;
    const TreeExpansion read = read_tree_expansion(json::parse(R"([5, "7", "sg:5:-1", "x", null, 2.5, "sg:9:3"])"));
    EXPECT_FALSE(read.all);
    EXPECT_EQ(read.sessions, (std::set<std::int64_t>{5, 7}));
    EXPECT_EQ(read.groups, (std::set<std::string>{"sg:5:-1", "sg:9:3"}));

    const SessionTreeNode session5{Kind::SESSION, 5, std::nullopt, "S", {}};
    const SessionTreeNode session6{Kind::SESSION, 6, std::nullopt, "S", {}};
    const SessionTreeNode sq1_of_5{Kind::SIZE_GROUP, 5, -1, "Square-1", {}};
    const SessionTreeNode skewb_of_5{Kind::SIZE_GROUP, 5, -2, "Skewb", {}};
    EXPECT_TRUE(read.expands(session5));
    EXPECT_FALSE(read.expands(session6));
    EXPECT_TRUE(read.expands(sq1_of_5));
    EXPECT_FALSE(read.expands(skewb_of_5));

    EXPECT_TRUE(read_tree_expansion(json::parse(R"(["__all__"])")).expands(session6));
    EXPECT_TRUE(read_tree_expansion(json("damaged")).all);
    const TreeExpansion none = read_tree_expansion(json::array());
    EXPECT_FALSE(none.expands(session5));
    EXPECT_FALSE(none.expands(sq1_of_5));

    EXPECT_EQ(size_group_key(5, -1), "sg:5:-1");
    EXPECT_EQ(write_tree_expansion({1, 4}, {"sg:4:-2"}).dump(), R"([1,4,"sg:4:-2"])");
    EXPECT_EQ(write_tree_expansion({}, {}).dump(), "[]");
}

TEST(SessionTreeModel, descendants_and_the_delete_order_survive_cycles) {
    //   1 -> 2 -> 4
    //     -> 3
    //   5 <-> 6 (a damaged cycle)
    const SessionParents parents = {{1, std::nullopt}, {2, 1}, {3, 1}, {4, 2}, {5, 6}, {6, 5}};
    EXPECT_TRUE(is_descendant_session(4, 1, parents));
    EXPECT_TRUE(is_descendant_session(4, 2, parents));
    EXPECT_FALSE(is_descendant_session(1, 4, parents));
    EXPECT_FALSE(is_descendant_session(3, 2, parents));
    EXPECT_FALSE(is_descendant_session(1, 1, parents));
    EXPECT_TRUE(is_descendant_session(5, 6, parents));
    EXPECT_FALSE(is_descendant_session(5, 1, parents));  // ends instead of looping

    const std::map<std::int64_t, std::vector<std::int64_t>> children = {{1, {2, 3}}, {2, {4}}, {5, {6}}, {6, {5}}};
    EXPECT_EQ(session_delete_order(1, children), (std::vector<std::int64_t>{2, 4, 3, 1}));
    EXPECT_EQ(session_delete_order(4, children), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(session_delete_order(5, children), (std::vector<std::int64_t>{6, 5}));
}

TEST(SessionTreeModel, neighbour_moves) {
    const TreeItemRef log{Kind::LOG, 10};
    const TreeItemRef session{Kind::SESSION, 1};
    const TreeItemRef group{Kind::SIZE_GROUP, 1};
    EXPECT_EQ(neighbour_action(log, TreeItemRef{Kind::LOG, 11}), TreeNeighbourAction::SWAP_LOG_DATES);
    EXPECT_EQ(neighbour_action(log, session), TreeNeighbourAction::NOTHING);  // a sub-session above the first log
    EXPECT_EQ(neighbour_action(log, std::nullopt), TreeNeighbourAction::NOTHING);
    EXPECT_EQ(neighbour_action(session, TreeItemRef{Kind::SESSION, 2}), TreeNeighbourAction::SWAP_SESSIONS);
    EXPECT_EQ(neighbour_action(session, log), TreeNeighbourAction::NOTHING);
    EXPECT_EQ(neighbour_action(group, TreeItemRef{Kind::SIZE_GROUP, 1}), TreeNeighbourAction::NOTHING);
}

TEST(SessionTreeModel, moving_out_with_f3) {
    // 1 root, 2 under 1, 3 under 2.
    const SessionParents parents = {{1, std::nullopt}, {2, 1}, {3, 2}};
    struct Case {
        const char* name;
        TreeItemRef item;
        std::optional<TreeItemRef> parent;
        std::optional<TreeMoveOut> expected;
    };
    const std::vector<Case> cases = {
        {"top-level item", {Kind::SESSION, 1}, std::nullopt, std::nullopt},
        {"log in a group of a sub-session", {Kind::LOG, 10}, TreeItemRef{Kind::SIZE_GROUP, 2},
         TreeMoveOut{Kind::LOG, 10, 1}},
        {"log in a group of a root session stays", {Kind::LOG, 10}, TreeItemRef{Kind::SIZE_GROUP, 1}, std::nullopt},
        {"log under a sub-session", {Kind::LOG, 10}, TreeItemRef{Kind::SESSION, 3}, TreeMoveOut{Kind::LOG, 10, 2}},
        {"log under a root session", {Kind::LOG, 10}, TreeItemRef{Kind::SESSION, 1}, std::nullopt},
        {"session two deep", {Kind::SESSION, 3}, TreeItemRef{Kind::SESSION, 2}, TreeMoveOut{Kind::SESSION, 3, 1}},
        {"session under a root becomes a root", {Kind::SESSION, 2}, TreeItemRef{Kind::SESSION, 1},
         TreeMoveOut{Kind::SESSION, 2, std::nullopt}},
        {"size group", {Kind::SIZE_GROUP, 2}, TreeItemRef{Kind::SESSION, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TreeMoveOut> got = move_out_effect(c.item, c.parent, parents);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->kind, c.expected->kind);
        EXPECT_EQ(got->id, c.expected->id);
        EXPECT_EQ(got->target, c.expected->target);
    }
}

TEST(SessionTreeModel, drop_rules) {
    // 1 root, 2 under 1, 3 under 2, 4 root.
    const SessionParents parents = {{1, std::nullopt}, {2, 1}, {3, 2}, {4, std::nullopt}};
    const TreeItemRef s1{Kind::SESSION, 1}, s2{Kind::SESSION, 2}, s3{Kind::SESSION, 3}, s4{Kind::SESSION, 4};
    const TreeItemRef log{Kind::LOG, 10}, other_log{Kind::LOG, 11}, group{Kind::SIZE_GROUP, 1};
    struct Case {
        const char* name;
        std::optional<TreeItemRef> dragged;
        std::optional<TreeItemRef> target;
        TreeDropAction expected;
    };
    const std::vector<Case> cases = {
        {"log onto a session", log, s3, TreeDropAction::MOVE_LOG},
        {"log onto another log", log, other_log, TreeDropAction::REFUSE},
        {"log onto a size group", log, group, TreeDropAction::REFUSE},
        {"log onto empty space", log, std::nullopt, TreeDropAction::REFUSE},
        {"session onto an unrelated session", s2, s4, TreeDropAction::MOVE_SESSION},
        {"session onto its ancestor", s3, s1, TreeDropAction::MOVE_SESSION},
        {"session onto itself", s2, s2, TreeDropAction::REFUSE},
        {"session onto its child", s1, s2, TreeDropAction::REFUSE},
        {"session onto its grandchild", s1, s3, TreeDropAction::REFUSE},
        {"session onto a log", s2, log, TreeDropAction::REFUSE},
        {"session onto a size group", s2, group, TreeDropAction::REFUSE},
        {"session onto empty space", s2, std::nullopt, TreeDropAction::REFUSE},
        {"size group onto a session", group, s4, TreeDropAction::REFUSE},
        {"no current item", std::nullopt, s4, TreeDropAction::REFUSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drop_action(c.dragged, c.target, parents), c.expected);
    }
}

TEST(SessionTreeModel, time_tails_and_renames) {
    struct Case {
        const char* text;
        bool tail;
        const char* stripped;
    };
    const std::vector<Case> cases = {
        {"Cuber - 12.34s", true, "Cuber"},
        {"Cuber - 12.34", true, "Cuber"},
        {"Cuber - DNF(12.34)", true, "Cuber"},
        {"Cuber - 12.34+", true, "Cuber"},
        {"A - B - 9.99s", true, "A - B"},
        {"Cuber - fast", false, "Cuber - fast"},
        {"Cuber - ", false, "Cuber - "},
        {"Cuber - ...", false, "Cuber - ..."},
        {"Cuber 12.34s", false, "Cuber 12.34s"},
        {"Cuber-12.34s", false, "Cuber-12.34s"},
        {"Team - Runs", true, "Team"},  // ends in "s", a tail as far as the rule goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(has_time_tail(c.text), c.tail);
        EXPECT_EQ(strip_time_tail(c.text), c.stripped);
    }

    EXPECT_EQ(automatic_log_name(std::string("Alice - 12.34s"), 7), "Alice");
    EXPECT_EQ(automatic_log_name(std::string("Bob"), 7), "Bob");
    EXPECT_EQ(automatic_log_name(std::string("Unknown"), 7), "Log_7");
    EXPECT_EQ(automatic_log_name(std::string(""), 7), "Log_7");
    EXPECT_EQ(automatic_log_name(std::string(" - 3.00s"), 8), "Log_8");
    EXPECT_EQ(automatic_log_name(std::nullopt, 9), "Log_9");

    EXPECT_EQ(log_rename_result("  Cuber - 12.34s ", "Log_7"), "Cuber");
    EXPECT_EQ(log_rename_result("   ", "Alice"), "Alice");
    EXPECT_EQ(log_rename_result("New name", "Alice"), "New name");
}

TEST(SessionTreeModel, tooltips_are_escaped_and_long_scrambles_cut) {
    EXPECT_EQ(log_tooltip("<i>Me</i> & co", 12345, "R U"), "<b>&lt;i&gt;Me&lt;/i&gt; &amp; co</b><br>Time: 12.34s<br>Scramble: R U");
    EXPECT_EQ(log_tooltip("L", 0, ""), "<b>L</b><br>Time: 0.00s<br>");
    const std::string forty(40, 'R');
    EXPECT_EQ(log_tooltip("L", 1000, forty), "<b>L</b><br>Time: 1.00s<br>Scramble: " + forty);
    EXPECT_EQ(log_tooltip("L", 1000, forty + "U2"), "<b>L</b><br>Time: 1.00s<br>Scramble: " + forty + "...");
    // The cut counts characters, so a multi-byte character is never split.
    const std::string wide = std::string(39, 'R') + "\xE2\x80\x99" + "U";
    EXPECT_EQ(log_tooltip("L", 1000, wide), "<b>L</b><br>Time: 1.00s<br>Scramble: " + std::string(39, 'R') + "\xE2\x80\x99...");
    EXPECT_EQ(session_tooltip("a<b"), "<b>Session:</b> a&lt;b");
}

}  // namespace
}  // namespace korvane
