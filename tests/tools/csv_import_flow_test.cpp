/*
 * Drives the whole CSV import with scripted answers in place of dialogs and a database file behind
 * it. The flow asks for a file, then a session name, shows progress while it stores rows and ends
 * with a result box, so answers have to be queued in that order before the call. Tests then
 * compare the returned report, the last prompt shown and the rows in the database. An import given
 * no file or session name returns no outcome, while a failed or cancelled one returns a report
 * with zero imported.
 */
#include "tools/csv_import_flow.h"

#include "storage/database_manager.h"
#include <QStringList>
#include <QTimer>
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

using test::ScriptedPrompts;

const char* const CSV_WEB_HEADER = "No.;Time;Comment;Scramble;Date;P.\r\n";

// A file of `rows` good rows, dated one second apart.
QByteArray csv_of_rows(int rows) {
    QByteArray text(CSV_WEB_HEADER);
    text.reserve(rows * 48);
    // Minute and second both stay within 10 to 59, so they have two digits without padding: i = 61
    // gives 08:11:21.
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i + 1) + ";12.345;[3x3];R U R' U';2025-01-16 08:" + QByteArray::number(10 + i / 60 % 50) +
                ":" + QByteArray::number(10 + i % 50) + ";\r\n";
    return text;
}

// dir has to stay declared before db: members are initialised in declaration order, and the
// constructor builds the database path from dir.
class CsvImportFlowTest : public testing::Test {
protected:
    CsvImportFlowTest() : db(std::make_unique<DatabaseManager>(dir.file(QStringLiteral("timer.db")), "timer")) {}

    // Answers the file and session questions and runs the flow.
    std::optional<CsvImportOutcome> import(const QByteArray& text, const QString& session = QStringLiteral("Imported")) {
        // Each call overwrites the same in.csv, so a test can import several texts in turn.
        dir.write_file(QStringLiteral("in.csv"), text);
        prompts.answer(dir.file(QStringLiteral("in.csv")));
        prompts.answer(session);
        return run_csv_import(nullptr, *db, 5);
    }

    test::TempDataDir dir;
    std::unique_ptr<DatabaseManager> db;
    ScriptedPrompts prompts;
};

TEST_F(CsvImportFlowTest, the_result_box_says_what_was_stored_and_what_was_passed_over) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* kind;
        const char* title;
        const char* message;
        int stored;
        const char* details = "";
    };
    const Case cases[] = {
        {"two_good_rows_and_a_cut_line",
         QByteArray(CSV_WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;13.000;[3x3];U;2025-01-16 08:50:00;\r\n3;14.5",
         "information", "Import Complete",
         "Successfully imported 2 solves into session 'Imported'.\n"
         "2件のソルブをセッション 'Imported' にインポートしました。\n\n"
         "2 imported, 1 skipped.\n2件インポート、1件スキップ。\n"
         "Line 4: no date (the line is cut short or its date is empty)",
         2, "Line 4: no date (the line is cut short or its date is empty)"},
        {"a_bad_time_and_an_unclosed_quote",
         QByteArray(CSV_WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;abc;[3x3];U;2025-01-16 08:49:48;\r\n"
                                      "3;13.000;[3x3];\"F R;2025-01-16 08:49:49;\r\n4;14.000;[3x3];B;2025-01-16 08:49:50;\r\n",
         "information", "Import Complete",
         "Successfully imported 1 solves into session 'Imported'.\n"
         "1件のソルブをセッション 'Imported' にインポートしました。\n\n"
         "1 imported, 3 skipped.\n1件インポート、3件スキップ。\n"
         "Line 3: \"abc\" is not a time\n"
         "Line 4: a quote is never closed; lines 4 to 5 were not read (2 rows)",
         1, "Line 3: \"abc\" is not a time\nLine 4: a quote is never closed; lines 4 to 5 were not read (2 rows)"},
        {"an_unclosed_quote_on_line_3_of_5",
         QByteArray(CSV_WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n2;13.000;[3x3];\"U;2025-01-16 08:49:48;\r\n"
                                      "3;14.000;[3x3];F;2025-01-16 08:49:49;\r\n4;15.000;[3x3];B;2025-01-16 08:49:50;\r\n",
         "information", "Import Complete",
         "Successfully imported 1 solves into session 'Imported'.\n"
         "1件のソルブをセッション 'Imported' にインポートしました。\n\n"
         "1 imported, 3 skipped.\n1件インポート、3件スキップ。\n"
         "Line 3: a quote is never closed; lines 3 to 5 were not read (3 rows)",
         1, "Line 3: a quote is never closed; lines 3 to 5 were not read (3 rows)"},
        {"the_web_timers_comments",
         QByteArray(CSV_WEB_HEADER) + "1;12.345;Hola;R;2025-01-16 08:49:47;\r\n2;13.000;\"two; parts\";U;2025-01-16 08:49:48;\r\n"
                                      "3;14.000;;F;2025-01-16 08:49:49;\r\n",
         "information", "Import Complete",
         "Successfully imported 3 solves into session 'Imported'.\n"
         "3件のソルブをセッション 'Imported' にインポートしました。\n"
         "2 of them had a comment, which is not kept: the timer stores no comments.\n"
         "うち2件のコメントは保存されません（タイマーはコメントを保存しません）。",
         3},
        {"only_bad_rows", "Time;Date\na;2025-01-16 08:49:47\nb;2025-01-16 08:49:47\n", "warning", "Import Failed",
         "No data was imported. Please check the file format.\n"
         "データがインポートされませんでした。ファイル形式を確認してください。\n\n"
         "0 imported, 2 skipped.\n0件インポート、2件スキップ。\n"
         "Line 2: \"a\" is not a time\nLine 3: \"b\" is not a time",
         0, "Line 2: \"a\" is not a time\nLine 3: \"b\" is not a time"},
        {"all_good_names_no_skips", QByteArray(CSV_WEB_HEADER) + "1;12.345;[3x3];R;2025-01-16 08:49:47;\r\n", "information",
         "Import Complete",
         "Successfully imported 1 solves into session 'Imported'.\n"
         "1件のソルブをセッション 'Imported' にインポートしました。",
         1},
        {"empty_file", "", "warning", "Import Failed",
         "No data was imported. Please check the file format.\n"
         "データがインポートされませんでした。ファイル形式を確認してください。",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, and the expected counts are absolute, so rows and prompts
        // of the case before have to go first.
        db->delete_all_solves();
        prompts.clear();
        const auto outcome = import(c.text);
        // Holds for the cases that store nothing too: a file without usable rows still yields an
        // outcome, with imported at 0.
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->report.imported, c.stored);
        EXPECT_EQ(db->get_solve_count(), c.stored);
        EXPECT_EQ(prompts.last().kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(prompts.last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(prompts.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompts.last().details, QString::fromUtf8(c.details));
        EXPECT_EQ(prompts.progress_open, 0);
    }
}

TEST_F(CsvImportFlowTest, eight_skipped_rows_name_five_and_every_one_in_the_details) {
    QByteArray text = "Time;Date\n";
    QStringList lines;
    for (int i = 0; i < 8; ++i) {
        text += "x;2025-01-16 08:49:47\n";
        lines << QStringLiteral("Line %1: \"x\" is not a time").arg(i + 2);
    }
    import(text);
    EXPECT_TRUE(prompts.last().text.endsWith(
        QStringLiteral("Line 6: \"x\" is not a time\n... and 3 more, every one in the details")))
        << prompts.last().text.toStdString();
    EXPECT_EQ(prompts.last().details, lines.join(QLatin1Char('\n')));
}

// A file that is no solve list at all: the details stop at a length that still opens at once,
// and say how many rows they leave out.
TEST_F(CsvImportFlowTest, the_details_of_a_file_of_bad_rows_stop_at_the_listed_bound) {
    // Three rows past the bound show both limits at once: the box names 5 and counts bad - 5 more,
    // while the details hold CSV_SKIPS_LISTED lines plus one closing line for the 3 left out. The
    // last listed row is on line CSV_SKIPS_LISTED + 1 because of the header.
    const int bad = static_cast<int>(CSV_SKIPS_LISTED) + 3;
    QByteArray text = "Time;Date\n";
    for (int i = 0; i < bad; ++i) text += "x;2025-01-16 08:49:47\n";
    const auto outcome = import(text);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->report.skipped, bad);
    EXPECT_TRUE(prompts.last().text.endsWith(
        QStringLiteral("\n... and %1 more; the details name the first %2").arg(bad - 5).arg(CSV_SKIPS_LISTED)))
        << prompts.last().text.toStdString();
    const QStringList details = prompts.last().details.split(QLatin1Char('\n'));
    ASSERT_EQ(details.size(), static_cast<qsizetype>(CSV_SKIPS_LISTED) + 1);
    EXPECT_EQ(details.at(details.size() - 2), QStringLiteral("Line %1: \"x\" is not a time").arg(CSV_SKIPS_LISTED + 1));
    EXPECT_EQ(details.back(), QStringLiteral("... and 3 more, not listed"));
}

TEST_F(CsvImportFlowTest, no_file_or_no_session_name_imports_nothing_and_shows_no_progress) {
    // A null answer stands for a file question left without a choice. The second call gets a valid
    // file but a null session name, so it stops one question later.
    prompts.answer(QVariant());
    EXPECT_FALSE(run_csv_import(nullptr, *db));
    dir.write_file(QStringLiteral("in.csv"), csv_of_rows(3));
    prompts.answer(dir.file(QStringLiteral("in.csv")));
    prompts.answer(QString());
    EXPECT_FALSE(run_csv_import(nullptr, *db));
    for (const auto& shown : prompts.shown()) EXPECT_NE(shown.kind, QStringLiteral("progress"));
    EXPECT_EQ(db->get_solve_count(), 0);
}

TEST_F(CsvImportFlowTest, a_large_import_shows_rising_progress_while_the_event_loop_turns) {
    int ticks = 0;
    QTimer ticker;
    // The timer fires only when the event loop runs on this thread, so its ticks show that the
    // flow keeps the loop turning during the import.
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    const auto outcome = import(csv_of_rows(200'000));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->report.imported, 200'000);
    // Run on the GUI thread, the import would let no timer fire until it ended.
    EXPECT_GT(ticks, 3);
    ASSERT_FALSE(prompts.progress_steps.empty());
    EXPECT_EQ(prompts.shown().front().kind, QStringLiteral("open_file"));
    std::int64_t last = -1;
    for (const auto& step : prompts.progress_steps) {
        // Steps with a total of 0 have no bound to compare with and are left out, without touching
        // last. Starting from -1 lets a first step of 0 pass, and equal neighbours are accepted.
        if (step.total == 0) continue;
        EXPECT_GE(step.done, last);
        EXPECT_LE(step.done, step.total);
        last = step.done;
    }
    EXPECT_EQ(db->get_solve_count(), 200'000);
}

TEST_F(CsvImportFlowTest, cancel_rolls_the_whole_import_back) {
    // A solve stored beforehand under the same session name shows that the rollback removes the
    // imported rows and not the whole session: the count has to return to 1, not 0.
    ASSERT_EQ(db->bulk_insert_solves({{1.7e9, 9000, 0, "F", "Imported", 3}}), 1);
    // Cancel once the rows are being stored: the rows of earlier groups are in the transaction then.
    prompts.cancel_progress = [](const ScriptedPrompts::ProgressStep& last) { return last.done > 1000; };
    const auto outcome = import(csv_of_rows(300'000));
    ASSERT_TRUE(outcome);
    // Cancelling during the import still gives an outcome, marked as cancelled, unlike an
    // unanswered question before it, which gives none.
    EXPECT_TRUE(outcome->report.cancelled);
    EXPECT_EQ(outcome->report.imported, 0);
    EXPECT_EQ(db->get_solve_count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Import Cancelled"));
    EXPECT_EQ(prompts.progress_open, 0);
}

}  // namespace
}  // namespace korvane
