/*
 * Checks the statistics table that StatsCalculator renders as HTML: which rows appear, what they
 * show, their colours and their link targets. The tests build item lists with labelled() and
 * separator(), render them with ready-made values and sometimes a solve list, then take the page
 * apart with rows_of(). That helper decodes each link through label_from_stat_link(), so the row
 * tests also lean on the encoding that the last test checks by itself.
 */
#include "stats/stats_calculator.h"

#include "stats/solve_fixtures.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::D;
using test::seconds;
using SC = StatsCalculator;

// n and show_best stay empty unless given, which keeps "not set" apart from 0 or false. A label of
// nullopt is shown as "?".
CustomStatsItem labelled(const char* type, std::optional<std::string> label, std::optional<long long> n = {},
                         std::optional<bool> best = {}) {
    CustomStatsItem i;
    i.type = type;
    i.label = std::move(label);
    i.n = n;
    i.show_best = best;
    return i;
}

// Its row has no label cell, so rows_of() passes over it; tests count separators by their colspan
// instead.
CustomStatsItem separator() {
    CustomStatsItem i;
    i.type = "separator";
    return i;
}

// label_cell keeps the HTML escapes as rendered while link is already decoded, so an ampersand
// reads as an entity in the first and as itself in the second.
struct Row {
    std::string label_cell;
    std::string link;
    std::string value;
};

// The label cells, decoded link targets and shown values, in order.
std::vector<Row> rows_of(const QString& html) {
    // The lazy groups stop at the first closing tag, so a match cannot swallow the next row. If
    // the generated markup changes, rows silently drop out of the result, which is why callers
    // check its size.
    static const QRegularExpression row(
        R"re(<td class="label">(.*?)</td><td class="value"><a href="([^"]*)"[^>]*>(.*?)</a>)re");
    std::vector<Row> rows;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        rows.push_back({m.captured(1).toStdString(), SC::label_from_stat_link(m.captured(2)),
                        m.captured(3).toStdString()});
    }
    return rows;
}

// A total of 0 decides alone: the first call also passes a calculated value and three solves, and
// still no table appears.
TEST(StatsHtml, no_data_is_the_heading_only) {
    const auto list = seconds({1, 2, 3});
    EXPECT_EQ(SC::generate_stats_html_from_calculated(0, {{"Ao5", "1.00"}}, list), "<h3>No Data</h3>");
    EXPECT_EQ(SC::generate_stats_html_from_calculated(0, {}), "<h3>No Data</h3>");
}

TEST(StatsHtml, small_set_rows_values_and_links) {
    StatsHtmlOptions options;
    options.custom_stats_items = {
        labelled("count", "Count"),
        separator(),
        labelled("ao", "Ao5", 12),  // a fixed label: the calculated value wins over n
        labelled("mo", "Best Mo3", 3, true),
        labelled("mean", "<b>Mean & \"avg\"</b>"),
        labelled("worst", std::nullopt),
    };
    // By hand: (1, 2, 3) is the only run of three without the DNF, so Best Mo3 is 2.00. The mean
    // takes the four finished times, 10 / 4 = 2.50. The worst is 4.00, not the DNF, yet the count
    // of 5 includes it.
    const auto list = seconds({4, D, 1, 2, 3});
    // The list's own Ao5 would be 3.00 (1 and the DNF dropped, then 4, 2 and 3 averaged), so 12.34
    // can only come from this map. "Unused" has no item and must add no row.
    const SC::CalculatedStats calculated{{"Ao5", "12.34"}, {"Unused", "9.99"}};

    const QString html = SC::generate_stats_html_from_calculated(5, calculated, list, options);
    EXPECT_TRUE(html.contains("<h3>Stats (5)</h3>"));
    EXPECT_FALSE(html.contains("<b>Mean")) << "labels must be escaped";
    EXPECT_EQ(html.count("colspan=\"2\""), 1);
    const std::vector<Row> expected{
        {"Count", "Count", "5"},
        {"Ao5", "Ao5", "12.34"},
        {"Best Mo3", "Best Mo3", "2.00"},
        {"&lt;b&gt;Mean &amp; &quot;avg&quot;&lt;/b&gt;", "<b>Mean & \"avg\"</b>", "2.50"},
        {"?", "?", "4.00"},
    };
    const auto rows = rows_of(html);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].link);
        EXPECT_EQ(rows[i].label_cell, expected[i].label_cell);
        EXPECT_EQ(rows[i].link, expected[i].link);
        EXPECT_EQ(rows[i].value, expected[i].value);
    }

    // Without a solve list, labels missing from the calculated map show "-".
    const auto bare = rows_of(SC::generate_stats_html_from_calculated(5, calculated, std::nullopt, options));
    ASSERT_EQ(bare.size(), expected.size());
    // Even the count falls back to the dash, although a total of 5 is passed in.
    EXPECT_EQ(bare[0].value, "-");
    EXPECT_EQ(bare[1].value, "12.34");
    EXPECT_EQ(bare[4].value, "-");
}

TEST(StatsHtml, colours_follow_dark_mode) {
    // heading doubles as the hover colour of links, and value as the fill of separator cells, so a
    // change to either shows in two places.
    struct Case {
        bool dark;
        const char *link, *label, *value, *heading, *line;
    };
    const Case cases[] = {{false, "#333", "#666", "#000", "#00796B", "#ccc"},
                          {true, "#fff", "#aaa", "#fff", "#00BCD4", "#444"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        StatsHtmlOptions options;
        options.dark_mode = c.dark;
        const QString html = SC::generate_stats_html_from_calculated(3, {}, std::nullopt, options);
        EXPECT_TRUE(html.contains(QString("td.label { text-align: left; color: %1;").arg(c.label)));
        EXPECT_TRUE(html.contains(QString("td.value { text-align: right; font-weight: bold; color: %1;").arg(c.value)));
        EXPECT_TRUE(html.contains(QString("h3 { margin: 5px 0; color: %1; border-bottom: 1px solid %2;")
                                      .arg(c.heading, c.line)));
        EXPECT_TRUE(html.contains(QString("a:hover { color: %1; text-decoration: underline;").arg(c.heading)));
        EXPECT_TRUE(html.contains(QString("style=\"color: %1; text-decoration: none;\"").arg(c.link)));
        EXPECT_TRUE(html.contains(QString("<td style=\"background-color: %1; font-size: 2px;\">").arg(c.value)));
        // The default list: 15 value rows and 3 separators.
        EXPECT_EQ(rows_of(html).size(), 15u);
        EXPECT_EQ(html.count("colspan=\"2\""), 3);
    }
}

TEST(StatsHtml, link_targets_give_back_any_label) {
    // Each label would suffer from a plain copy into a link: "a:b/../c" looks like a scheme with
    // dot segments, and "%41%" would decode to "A%" if its percent signs were not escaped
    // themselves.
    const std::string labels[] = {"Ao5", "Best Ao5", "", "50% of #1?", "a:b/../c", "x&y=<z>", "\"q\" 'r'",
                                  "..", "~é平均", "%41%"};
    for (const auto& label : labels) {
        SCOPED_TRACE(label);
        const QString target = SC::stat_link_target(label);
        // A raw quote would end the href attribute early.
        EXPECT_FALSE(target.contains('"'));
        EXPECT_FALSE(target.contains(' '));
        EXPECT_EQ(SC::label_from_stat_link(target), label);
        // As a rich-text view hands it over: parsed into a URL.
        EXPECT_EQ(SC::label_from_stat_link(QUrl(target)), label);
    }
    EXPECT_EQ(SC::stat_link_target("Ao5"), "Ao5");
}

}  // namespace
}  // namespace korvane
