#include "timer/timer_stats_panel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// What a reader sees in the panel: the heading, loose paragraphs and the table's rows.
struct Rendered {
    std::string heading;
    std::vector<std::string> paragraphs;
    std::vector<std::vector<std::string>> rows;
};

Rendered render(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    Rendered out;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int r = 0; r < table->rows(); ++r) {
                std::vector<std::string> cells;
                for (int c = 0; c < table->columns(); ++c) {
                    const auto cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c) continue;  // spanned
                    QTextCursor first = cell.firstCursorPosition();
                    first.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    // Frame markers of a nested table are not text.
                    QString text = first.selectedText();
                    text.remove(QChar(0xFDD0)).remove(QChar(0xFDD1));
                    // Cells are kept on one line: their blanks are laid out as non-breaking ones.
                    text.replace(QChar(0x00A0), QLatin1Char(' '));
                    cells.push_back(text.trimmed().toStdString());
                }
                out.rows.push_back(cells);
            }
        } else if (const QTextBlock block = it.currentBlock(); block.isValid() && !block.text().isEmpty()) {
            if (out.heading.empty()) out.heading = block.text().toStdString();
            else out.paragraphs.push_back(block.text().toStdString());
        }
    }
    return out;
}

SolveData solve(std::int64_t ms, CubeSizeCode size = 3, Penalty penalty = Penalty::NONE) {
    SolveData s;
    s.time_ms = ms;
    s.cube_size = size;
    s.penalty = penalty;
    return s;
}

CustomStatsItem item(std::string type, std::string label = {}, std::optional<long long> n = {},
                     std::optional<bool> best = {}) {
    CustomStatsItem i;
    i.type = std::move(type);
    if (!label.empty()) i.label = label;
    i.n = n;
    i.show_best = best;
    return i;
}

TimerStatsPanelInput tab(std::vector<SolveData>& solves, std::vector<CustomStatsItem> items = {item("count", "Count")}) {
    TimerStatsPanelInput in;
    in.has_tab = true;
    in.solves = solves;
    in.tab_name = "Main";
    in.items = std::move(items);
    return in;
}

TEST(TimerStatsPanel, no_tab_or_no_solves_is_the_no_data_heading) {
    std::vector<SolveData> none;
    TimerStatsPanelInput no_tab;
    EXPECT_EQ(build_timer_stats_html(no_tab), "<h3>No Data</h3>");
    EXPECT_EQ(build_timer_stats_html(tab(none)), "<h3>No Data</h3>");
}

TEST(TimerStatsPanel, limit_keeps_the_latest_solves_and_says_of_how_many) {
    std::vector<SolveData> solves;
    for (int i = 0; i < 1500; ++i) solves.push_back(solve(i < 500 ? 99000 : 10000));
    struct Case {
        const char* name;
        int limit;
        std::string solves_cell;
        std::string worst;
    };
    const Case cases[] = {
        {"default_limit", 1000, "1000 (of 1500)", "10.00"},  // the slow early 500 are cut
        {"no_limit", 0, "1500", "1:39.00"},
        {"negative_is_no_limit", -5, "1500", "1:39.00"},
        {"limit_above_count", 2000, "1500", "1:39.00"},
        {"limit_equal_to_count", 1500, "1500", "1:39.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = tab(solves, {item("count", "Count"), item("worst", "Worst")});
        in.limit = c.limit;
        const auto r = render(build_timer_stats_html(in));
        ASSERT_EQ(r.rows.size(), 3u);
        EXPECT_EQ(r.rows[0], (std::vector<std::string>{"Solves", c.solves_cell}));
        EXPECT_EQ(r.rows[1][1], c.solves_cell.substr(0, c.solves_cell.find(' ')));
        EXPECT_EQ(r.rows[2], (std::vector<std::string>{"Worst", c.worst}));
    }
}

// Given only the newest solves that count and how many count in all, the panel shows
// what it shows given every solve of the tab.
TEST(TimerStatsPanel, the_newest_counted_solves_and_their_total_show_what_every_solve_shows) {
    std::vector<SolveData> every;
    for (int i = 0; i < 2000; ++i) every.push_back(solve(8000 + (i * 7919) % 9000, i % 3 == 0 ? -2 : 3));
    for (const bool cumulative : {false, true}) {
        SCOPED_TRACE(cumulative ? "cumulative" : "session");
        const std::vector<CustomStatsItem> items = {item("count", "Count"), item("mean", "Mean"),
                                                    item("worst", "Worst")};
        auto full = tab(every, items);
        full.cumulative = cumulative;
        full.cumulative_size = 3;
        std::vector<SolveData> counted;
        for (const SolveData& s : every)
            if (!cumulative || s.cube_size == 3) counted.push_back(s);
        const std::size_t total = counted.size();
        counted.erase(counted.begin(), counted.end() - 1000);
        auto newest = tab(counted, items);
        newest.cumulative = cumulative;
        newest.cumulative_size = 3;
        newest.counted_total = total;
        EXPECT_EQ(build_timer_stats_html(newest), build_timer_stats_html(full));
        EXPECT_NE(render(build_timer_stats_html(newest)).rows[0][1].find("(of "), std::string::npos);
    }
}

TEST(TimerStatsPanel, cumulative_tab_counts_only_the_chosen_size) {
    std::vector<SolveData> solves = {solve(5000, 3), solve(7000, -2), solve(9000, -2), solve(4000, 4), solve(8000, -2)};
    struct Case {
        CubeSizeCode size;
        std::string heading;
        std::string count;
        std::string mean;
    };
    const Case cases[] = {
        {-2, "Stats (Skewb)", "3", "8.00"},
        {3, "Stats (3x3)", "1", "5.00"},
        {4, "Stats (4x4)", "1", "4.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        auto in = tab(solves, {item("mean", "Mean")});
        in.cumulative = true;
        in.tab_name = "Cumulative";
        in.cumulative_size = c.size;
        const auto r = render(build_timer_stats_html(in));
        EXPECT_EQ(r.heading, c.heading);
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[0][1], c.count);
        EXPECT_EQ(r.rows[1], (std::vector<std::string>{"Mean", c.mean}));
    }
}

TEST(TimerStatsPanel, limit_applies_after_the_size_filter) {
    std::vector<SolveData> solves;
    for (int i = 0; i < 30; ++i) solves.push_back(solve(1000 + i, i % 3 == 0 ? -1 : 3));
    auto in = tab(solves);
    in.cumulative = true;
    in.cumulative_size = -1;
    in.limit = 4;
    const auto r = render(build_timer_stats_html(in));
    EXPECT_EQ(r.heading, "Stats (Square-1)");
    EXPECT_EQ(r.rows[0][1], "4 (of 10)");
}

TEST(TimerStatsPanel, size_without_solves_shows_heading_and_no_data) {
    std::vector<SolveData> solves = {solve(5000, 3)};
    auto in = tab(solves);
    in.cumulative = true;
    in.cumulative_size = -3;
    const auto r = render(build_timer_stats_html(in));
    EXPECT_EQ(r.heading, "Stats (Pyraminx)");
    EXPECT_EQ(r.paragraphs, std::vector<std::string>{"No Data"});
    EXPECT_TRUE(r.rows.empty());
}

TEST(TimerStatsPanel, session_tab_rows_follow_the_items_with_separators) {
    std::vector<SolveData> solves = {solve(10000), solve(11000), solve(0, 3, Penalty::DNF), solve(12000), solve(13000)};
    auto in = tab(solves, {item("count", "Count"), item("separator"), item("ao", "Ao5", 5, false),
                           item("mo", "Best", 1, true), item("stddev")});
    in.tab_name = "Evening";
    const auto r = render(build_timer_stats_html(in));
    EXPECT_EQ(r.heading, "Stats (Evening)");
    const std::vector<std::vector<std::string>> expected = {
        {"Solves", "5"}, {"Count", "5"}, {""}, {"Ao5", "12.00"}, {"Best", "10.00"}, {"?", "1.12"},
    };
    EXPECT_EQ(r.rows, expected);
}

TEST(TimerStatsPanel, best_single_is_cut_and_best_mean_rounded) {
    // 1.129 is shown 1.12 on the big timer, so the panel's Best says the same; the best
    // Mo3 is the mean 10.305... of 10.000, 10.917 and 10.000, rounded to 10.31 (every
    // window with the 1.129 holds two slow solves).
    std::vector<SolveData> solves = {solve(10000), solve(10917), solve(10000), solve(30000),
                                     solve(30000), solve(1129)};
    auto in = tab(solves, {item("mo", "Best", 1, true), item("mo", "Best Mo3", 3, true)});
    in.tab_name = "Evening";
    const auto r = render(build_timer_stats_html(in));
    const std::vector<std::vector<std::string>> expected = {{"Solves", "6"}, {"Best", "1.12"}, {"Best Mo3", "10.31"}};
    EXPECT_EQ(r.rows, expected);
}

TEST(TimerStatsPanel, user_text_is_escaped) {
    std::vector<SolveData> solves = {solve(10000)};
    auto in = tab(solves, {item("count", "<b>N</b> & co")});
    in.tab_name = "<i>x</i>&amp;";
    const QString html = build_timer_stats_html(in);
    EXPECT_FALSE(html.contains(QStringLiteral("<b>N")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>x")));
    const auto r = render(html);
    EXPECT_EQ(r.heading, "Stats (<i>x</i>&amp;)");
    EXPECT_EQ(r.rows[1], (std::vector<std::string>{"<b>N</b> & co", "1"}));
}

TEST(TimerStatsPanel, colours_follow_dark_mode) {
    std::vector<SolveData> solves = {solve(10000)};
    auto in = tab(solves);
    in.dark_mode = true;
    const QString dark = build_timer_stats_html(in);
    in.dark_mode = false;
    const QString light = build_timer_stats_html(in);
    for (const char* c : {"#aaa", "#fff", "#00BCD4", "#444"}) EXPECT_TRUE(dark.contains(QLatin1String(c))) << c;
    for (const char* c : {"#666", "#000", "#00796B", "#ccc"}) EXPECT_TRUE(light.contains(QLatin1String(c))) << c;
    EXPECT_FALSE(light.contains(QLatin1String("#00BCD4")));
}

TEST(TimerStatsPanel, size_captions) {
    const std::pair<CubeSizeCode, const char*> cases[] = {
        {2, "2x2"}, {3, "3x3"}, {7, "7x7"}, {-1, "Square-1"}, {-2, "Skewb"}, {-3, "Pyraminx"}};
    for (const auto& [code, caption] : cases) EXPECT_EQ(cube_size_caption(code), caption);
}

}  // namespace
}  // namespace korvane
