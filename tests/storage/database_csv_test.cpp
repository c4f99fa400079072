#include "storage/database_manager.h"

#include "core/clock.h"
#include "storage/sql_probe.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using test::printed_by;

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SolveCsvStore : public testing::Test {
protected:
    void add(double ts, std::int64_t ms, Penalty p, const std::string& scramble, const std::string& session,
             CubeSizeCode size) {
        db.add_solve(SolveData{std::nullopt, ts, ms, scramble, p, session, size});
    }
    // "time|penalty|scramble|session|size|timestamp" of every solve in id order.
    std::vector<std::string> stored(const std::string& session = "") {
        std::vector<std::string> out;
        for (const SolveData& s : db.get_all_solves())
            if (session.empty() || s.session_name == session)
                out.push_back(std::to_string(s.time_ms) + "|" + penalty_text(s.penalty) + "|" + s.scramble + "|" +
                              s.session_name + "|" + std::to_string(s.cube_size) + "|" +
                              std::to_string(static_cast<long long>(s.timestamp)));
        return out;
    }
    int import_text(const QByteArray& text, const std::string& session = "Imported") {
        dir.write_file("in.csv", text);
        return db.import_from_csv(dir.file("in.csv"), session);
    }

    test::TempDataDir dir;
    DatabaseManager db{QString(), "timer"};
};

TEST_F(SolveCsvStore, export_is_byte_exact) {
    add(1737017387.9, 12345, Penalty::NONE, "R U R'", "Main", 3);
    add(1737017388.0, 12345, Penalty::PLUS_2, "F; \"B\"", "", -1);
    add(1737017389.5, 9870, Penalty::DNF, "R\nU", "Big", 7);
    add(1737017390.0, 65000, Penalty::NONE, "", "Main", -3);
    test::gui_connection(db)->exec("INSERT INTO solves (timestamp, time_ms, scramble, cube_size) VALUES (0, 1, NULL, NULL)");
    const QString path = dir.file("out.csv");
    ASSERT_TRUE(db.export_to_csv(path));
    EXPECT_EQ(dir.read_file("out.csv").toStdString(),
              "No.;Time;Comment;Scramble;Date;P.\r\n"
              "1;12.345;[Main][3x3];R U R';2025-01-16 08:49:47;\r\n"
              "2;14.345+;[Square-1];\"F; \"\"B\"\"\";2025-01-16 08:49:48;+2\r\n"
              "3;DNF(9.870);[Big][7x7];\"R\nU\";2025-01-16 08:49:49;DNF\r\n"
              "4;65.000;[Main][Pyraminx];;2025-01-16 08:49:50;\r\n"
              "5;0.001;[Main][3x3];;1970-01-01 00:00:00;\r\n");
}

TEST_F(SolveCsvStore, solves_kept_in_memory_follow_the_stored_ones_in_their_order) {
    add(1737017387.0, 12345, Penalty::NONE, "R U R'", "Main", 3);
    const std::vector<SolveData> unsaved = {{std::nullopt, 1737017400.0, 9000, "F2", Penalty::PLUS_2, "Main", 3},
                                            {std::nullopt, 1737017401.0, 8000, "B", Penalty::NONE, "Side", 2}};
    ASSERT_TRUE(db.export_to_csv(dir.file("out.csv"), unsaved));
    EXPECT_EQ(dir.read_file("out.csv").toStdString(),
              "No.;Time;Comment;Scramble;Date;P.\r\n"
              "1;12.345;[Main][3x3];R U R';2025-01-16 08:49:47;\r\n"
              "2;11.000+;[Main][3x3];F2;2025-01-16 08:50:00;+2\r\n"
              "3;8.000;[Side][2x2];B;2025-01-16 08:50:01;\r\n");
}

TEST_F(SolveCsvStore, empty_table_exports_the_header_and_bad_paths_fail) {
    ASSERT_TRUE(db.export_to_csv(dir.file("empty.csv")));
    EXPECT_EQ(dir.read_file("empty.csv"), QByteArray("No.;Time;Comment;Scramble;Date;P.\r\n"));
    const std::string out = printed_by([&] { EXPECT_FALSE(db.export_to_csv(dir.file("no/such/dir/x.csv"))); });
    EXPECT_THAT(out, testing::StartsWith("[CSV Export] Error: "));
}

TEST_F(SolveCsvStore, exported_file_reads_back_identically) {
    add(1737017387.9, 12345, Penalty::PLUS_2, "R U", "Main", 3);
    add(1737017400.0, 9870, Penalty::DNF, "F\r\nB;\"x\"", "A", -2);
    add(1737017500.0, 61234, Penalty::NONE, "", "A", 12);
    add(1737017600.0, 1500, Penalty::PLUS_2, "L", "A", 2);
    add(1737017700.0, 0, Penalty::DNF, "D", "A", -1);
    const auto before = stored();
    ASSERT_TRUE(db.export_to_csv(dir.file("round.csv")));
    EXPECT_EQ(db.import_from_csv(dir.file("round.csv"), "Back"), 5);
    std::vector<std::string> expected;
    for (std::string row : before) {
        // Only the session changes: every row now reads "Back".
        auto parts = row;
        const auto third = parts.find('|', parts.find('|', parts.find('|') + 1) + 1);
        const auto fourth = parts.find('|', third + 1);
        expected.push_back(parts.replace(third + 1, fourth - third - 1, "Back"));
    }
    EXPECT_EQ(stored("Back"), expected);
    EXPECT_EQ(db.get_max_solve_id(), 10);
}

TEST_F(SolveCsvStore, web_timer_export_imports) {
    const QByteArray text =
        "No.;Time;Comment;Scramble;Date;P.1\n"
        "1;1:13.52;;\"U' L2 B2\nF R\";2025-01-16 08:49:47;1:13.52\n"
        "2;46.07+;[Skewb];R U;2025-01-16 08:51:02;46.07\n"
        "3;DNF(44.83);;F2;2025-01-16 08:52:10;44.83\n";
    EXPECT_EQ(import_text(text), 3);
    EXPECT_THAT(stored(), ElementsAre("73520|OK|U' L2 B2\nF R|Imported|3|1737017387",
                                      "44070|+2|R U|Imported|-2|1737017462",
                                      "44830|DNF|F2|Imported|3|1737017530"));
}

TEST_F(SolveCsvStore, import_cases) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> rows;  // as stored(); timestamp "now" marked by -1
    };
    const Case cases[] = {
        {"penalty_column_sets_plus2", "No.;Time;Comment;Scramble;Date;P.\r\n1;12.345;[5x5];S;2025-01-16 08:49:47;+2\r\n",
         {"12345|+2|S|Imported|5|1737017387"}},
        {"penalty_column_dnf_lower_case", "Time;P.;Date\n9.87;dnf;2025-01-16 08:49:47\n",
         {"9870|DNF||Imported|3|1737017387"}},
        {"other_penalty_value_keeps_time_text", "Time;Penalty;Date\n14.345+;OK;2025-01-16 08:49:47\n",
         {"12345|+2||Imported|3|1737017387"}},
        {"comma_file_by_name", "Time,Scramble\n12.34,R U\n", {"12340|OK|R U|Imported|3|-1"}},
        {"positional_fallback", "a;b;c;d;e\n1;12.5;[Pyraminx];L R;2025/01/16 08:49:47\n",
         {"12500|OK|L R|Imported|-3|1737017387"}},
        {"date_forms", "No.;Time;Comment;Scramble;Date\n1;1;;;2025-01-16 08:49:47.75\n2;2;;;2025-01-16 08:49\n3;3;;;2025/01/16 08:49:47\n",
         {"1000|OK||Imported|3|1737017387", "2000|OK||Imported|3|1737017340", "3000|OK||Imported|3|1737017387"}},
        {"blank_rows_and_empty_times_passed_over", "Time;Date\n\n ; \n;2025-01-16 08:49:47\n5;2025-01-16 08:49:47\n",
         {"5000|OK||Imported|3|1737017387"}},
        {"date_by_position_unread_dates_now", "a;b;c;d;e\n1;12.5;;;junk\n2;13\n",
         {"12500|OK||Imported|3|-1", "13000|OK||Imported|3|-1"}},
        {"bom_on_the_header", "\xEF\xBB\xBFNo.;Time;Comment\n1;2.5;[2x2]\n", {"2500|OK||Imported|2|-1"}},
        {"zero_size_reads_3", "No.;Time;Comment\n1;2.5;[0x0]\n", {"2500|OK||Imported|3|-1"}},
        {"header_only", "No.;Time;Comment;Scramble;Date;P.\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.delete_all_solves();
        const double before = system_clock().wall_seconds();
        EXPECT_EQ(import_text(c.text), static_cast<int>(c.rows.size()));
        const double after = system_clock().wall_seconds();
        const auto all = db.get_all_solves();
        ASSERT_EQ(all.size(), c.rows.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::string expected = c.rows[i];
            if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "|-1") == 0) {
                EXPECT_GE(all[i].timestamp, before);
                EXPECT_LE(all[i].timestamp, after);
                expected = expected.substr(0, expected.size() - 2) +
                           std::to_string(static_cast<long long>(all[i].timestamp));
            }
            EXPECT_EQ(stored()[i], expected);
        }
    }
    // The fraction of the first date form is kept.
    db.delete_all_solves();
    import_text("Time;Date\n1;2025-01-16 08:49:47.75\n");
    EXPECT_DOUBLE_EQ(db.get_all_solves()[0].timestamp, 1737017387.75);
}

TEST_F(SolveCsvStore, bad_rows_are_skipped_with_a_line) {
    int count = 0;
    const std::string out = printed_by([&] {
        count = import_text("No.;Time;Comment\n1;12.00;[3x3]\n2;abc;[3x3]\n3;-4.5;[3x3]\n4;13.00;[3x3]\n");
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out,
              "[CSV Import] Line 3 skipped: \"abc\" is not a time\n"
              "[CSV Import] Line 4 skipped: \"-4.5\" is not a time\n");
    EXPECT_EQ(db.get_solve_count(), 2);
}

TEST_F(SolveCsvStore, failures_store_nothing_and_return_0) {
    add(1, 1000, Penalty::NONE, "", "Main", 3);
    std::string out = printed_by([&] { EXPECT_EQ(db.import_from_csv(dir.file("missing.csv")), 0); });
    EXPECT_THAT(out, testing::StartsWith("[CSV Import] Error: cannot read "));
    out = printed_by([&] { EXPECT_EQ(import_text(""), 0); });
    EXPECT_THAT(out, HasSubstr("is empty"));

    // A database failure in the middle rolls back the rows before it.
    test::gui_connection(db)->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON solves WHEN NEW.time_ms = 4242 BEGIN SELECT RAISE(ABORT, 'full'); END");
    out = printed_by([&] { EXPECT_EQ(import_text("Time\n1\n2\n4.242\n5\n"), 0); });
    EXPECT_EQ(out, "[CSV Import] Error: full\n");
    EXPECT_EQ(db.get_solve_count(), 1);
}

TEST_F(SolveCsvStore, import_removes_the_session_cache_rows) {
    for (const auto& [session, size] : std::vector<std::pair<std::string, int>>{{"Imported", 3}, {"Imported", 0}, {"Main", 3}, {"", 0}})
        db.save_cached_stat(session, size, "best_ao5", 1, 1);
    EXPECT_EQ(import_text("Time\n1\n"), 1);
    EXPECT_THAT(test::rows(*test::gui_connection(db), "SELECT session_name || '/' || cube_size FROM stats_cache ORDER BY 1"),
                ElementsAre("/0", "Main/3"));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// What an import stored and passed over, for one damaged file.
struct DamagedCsvCase {
    const char* name;
    QByteArray text;
    int imported;
    int skipped;
    std::vector<CsvSkippedRow> skipped_rows;
    bool unreadable = false;
    int comments_not_kept = 0;
};

class DamagedCsvTest : public testing::TestWithParam<DamagedCsvCase> {
protected:
    test::TempDataDir dir;
    DatabaseManager db{QString(), "timer"};
};

TEST_P(DamagedCsvTest, stores_only_whole_rows_and_names_the_others) {
    const DamagedCsvCase& c = GetParam();
    dir.write_file("in.csv", c.text);
    const double before = system_clock().wall_seconds();
    CsvImportReport report;
    test::printed_by([&] { report = db.import_csv_file(dir.file("in.csv"), "Imported"); });
    EXPECT_EQ(report.imported, c.imported);
    EXPECT_EQ(report.skipped, c.skipped);
    EXPECT_EQ(report.skipped_rows, c.skipped_rows);
    EXPECT_EQ(report.unreadable, c.unreadable);
    EXPECT_EQ(report.comments_not_kept, c.comments_not_kept);
    EXPECT_FALSE(report.cancelled);
    EXPECT_FALSE(report.failed);
    const auto all = db.get_all_solves();
    ASSERT_EQ(static_cast<int>(all.size()), c.imported);
    // Every stored row keeps the date of its line: none is dated by the import.
    for (const SolveData& s : all) EXPECT_LT(s.timestamp, before - 1);
}

const char* const WEB_HEADER = "No.;Time;Comment;Scramble;Date;P.\r\n";

INSTANTIATE_TEST_SUITE_P(
    SolveCsvStore, DamagedCsvTest,
    testing::ValuesIn(std::vector<DamagedCsvCase>{
        {"cut_line",
         QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;13.000;[3x3];U;2025-01-16 08:50:00;\r\n3;14.5",
         2, 1, {{4, CsvSkipReason::NO_DATE, ""}}},
        {"bad_time_and_unclosed_quote",
         QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;abc;[3x3];U;2025-01-16 08:49:48;\r\n"
                                  "3;13.000;[3x3];\"F R;2025-01-16 08:49:49;\r\n4;14.000;[3x3];B;2025-01-16 08:49:50;\r\n",
         1, 3, {{3, CsvSkipReason::NOT_A_TIME, "abc"}, {4, CsvSkipReason::UNCLOSED_QUOTE, "", 5, 2}}},
        // Every row the open quote took in is counted, not only the one it starts on.
        {"unclosed_quote_on_line_3_of_5",
         QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;13.000;[3x3];\"U;2025-01-16 08:49:48;\r\n"
                                  "3;14.000;[3x3];F;2025-01-16 08:49:49;\r\n4;15.000;[3x3];B;2025-01-16 08:49:50;\r\n",
         1, 3, {{3, CsvSkipReason::UNCLOSED_QUOTE, "", 5, 3}}},
        {"blank_lines_after_an_unclosed_quote_are_no_rows",
         QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;13.000;[3x3];\"U;2025-01-16 08:49:48;\r\n"
                                  "\r\n   \r\n3;14.000;[3x3];F;2025-01-16 08:49:49;\r\n\r\n\r\n",
         1, 2, {{3, CsvSkipReason::UNCLOSED_QUOTE, "", 6, 2}}},
        {"unclosed_quote_on_the_last_line", QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;\"13", 1, 1,
         {{3, CsvSkipReason::UNCLOSED_QUOTE, "", 3, 1}}},
        // The header is no row of its own; the rows below it are lost with it.
        {"unclosed_quote_in_the_header", "Time;\"Date\n12.345;2025-01-16 08:49:47\n13.000;2025-01-16 08:49:48\n", 0, 2,
         {{1, CsvSkipReason::UNCLOSED_QUOTE, "", 3, 2}}},
        {"empty_and_unread_dates",
         QByteArray(WEB_HEADER) + "1;12.345;[3x3];R;;\r\n2;12.000;[3x3];R;yesterday;\r\n3;11.000;[3x3];R;2025-01-16 08:49:47;\r\n",
         1, 2, {{2, CsvSkipReason::NO_DATE, ""}, {3, CsvSkipReason::NOT_A_DATE, "yesterday"}}},
        {"lines_counted_through_a_quoted_line_break",
         "Time;Scramble;Date\n1;\"R\nU\";2025-01-16 08:49:47\nx;F;2025-01-16 08:49:47\n", 1, 1,
         {{4, CsvSkipReason::NOT_A_TIME, "x"}}},
        {"long_cell_is_cut", QByteArray(WEB_HEADER) + "1;" + QByteArray(40, '9') + "x;[3x3];R;2025-01-16 08:49:47;\r\n", 0,
         1, {{2, CsvSkipReason::NOT_A_TIME, std::string(24, '9') + "..."}}},
        {"tab_separated",
         "No.\tTime\tComment\tScramble\tDate\tP.\n1\t12.345\t[3x3]\tR\t2025-01-16 08:49:47\t\n2\t13.0\t[3x3]\tU\t2025-01-16 08:49:48\t\n",
         0, 2, {{2, CsvSkipReason::NO_TIME, ""}, {3, CsvSkipReason::NO_TIME, ""}}},
        {"comma_rows_under_a_semicolon_header", QByteArray(WEB_HEADER) + "1,12.345,[3x3],R,2025-01-16 08:49:47,\r\n", 0, 1,
         {{2, CsvSkipReason::NO_TIME, ""}}},
        {"eight_bad_rows_are_all_named",
         "Time;Date\na;2025-01-16 08:49:47\nb;2025-01-16 08:49:47\nc;2025-01-16 08:49:47\n1;2025-01-16 08:49:47\n"
         "d;2025-01-16 08:49:47\ne;2025-01-16 08:49:47\nf;2025-01-16 08:49:47\n;2025-01-16 08:49:47\n2;\n",
         1, 8,
         {{2, CsvSkipReason::NOT_A_TIME, "a"}, {3, CsvSkipReason::NOT_A_TIME, "b"}, {4, CsvSkipReason::NOT_A_TIME, "c"},
          {6, CsvSkipReason::NOT_A_TIME, "d"}, {7, CsvSkipReason::NOT_A_TIME, "e"}, {8, CsvSkipReason::NOT_A_TIME, "f"},
          {9, CsvSkipReason::NO_TIME, ""}, {10, CsvSkipReason::NO_DATE, ""}}},
        // The web timer's own comments: the timer keeps none, and says how many it dropped.
        // The puzzle tags of this program's own export are no comment.
        {"comments_of_the_web_timer",
         QByteArray(WEB_HEADER) + "1;12.345;Hola;R;2025-01-16 08:49:47;\r\n2;13.000;\"two; parts\";U;2025-01-16 08:49:48;\r\n"
                                  "3;14.000;;F;2025-01-16 08:49:49;\r\n4;15.000;[3x3];B;2025-01-16 08:49:50;\r\n"
                                  "5;16.000;[Main][Skewb];L;2025-01-16 08:49:51;\r\n6;17.000;  ;D;2025-01-16 08:49:52;\r\n"
                                  "7;x;Lost anyway;D;2025-01-16 08:49:53;\r\n",
         6, 1, {{8, CsvSkipReason::NOT_A_TIME, "x"}}, false, 2},
        {"empty", "", 0, 0, {}, true},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 19), 0, 3,
         {{2, CsvSkipReason::NO_TIME, ""}, {3, CsvSkipReason::NO_TIME, ""}, {4, CsvSkipReason::NO_TIME, ""}}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
