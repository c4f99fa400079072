#include "storage/solve_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::ElementsAre;

struct TimeCase {
    const char* text;
    std::optional<CsvTime> expected;
};

TEST(SolveCsv, time_texts) {
    const TimeCase cases[] = {
        {"12.345", CsvTime{12345, Penalty::NONE}},
        {"  12.34  ", CsvTime{12340, Penalty::NONE}},
        {"7", CsvTime{7000, Penalty::NONE}},
        {".5", CsvTime{500, Penalty::NONE}},
        {"12.", CsvTime{12000, Penalty::NONE}},
        {"1.005", CsvTime{1005, Penalty::NONE}},
        {"12.3456", CsvTime{12345, Penalty::NONE}},  // digits beyond the third decimal are dropped
        {"0.0009", CsvTime{0, Penalty::NONE}},
        {"1:13.52", CsvTime{73520, Penalty::NONE}},
        {"1:05.32", CsvTime{65320, Penalty::NONE}},
        {"10:00", CsvTime{600000, Penalty::NONE}},
        {"46.07+", CsvTime{44070, Penalty::PLUS_2}},
        {"14.345+", CsvTime{12345, Penalty::PLUS_2}},
        {"1.500+", CsvTime{0, Penalty::PLUS_2}},  // never below 0
        {"1:13.52+", CsvTime{71520, Penalty::PLUS_2}},
        {"DNF(44.83)", CsvTime{44830, Penalty::DNF}},
        {"dnf( 9.870 )", CsvTime{9870, Penalty::DNF}},
        {"DNF(1:13.52)", CsvTime{73520, Penalty::DNF}},
        {"DNF", CsvTime{0, Penalty::DNF}},
        {"DNF()", CsvTime{0, Penalty::DNF}},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"-1.5+", std::nullopt},
        {"1:-5", std::nullopt},
        {"12.3.4", std::nullopt},
        {"1e3", std::nullopt},
        {":5", std::nullopt},
        {"+", std::nullopt},
        {"DNF(abc)", std::nullopt},
        {"12,34", std::nullopt},
        {"999999999999.999", CsvTime{999999999999999, Penalty::NONE}},
        {"999999999:59.999", CsvTime{59999999999999, Penalty::NONE}},
        {"1:999999999999", std::nullopt},  // past twelve digits of seconds once the minute is added
        {"20203:999999999999", std::nullopt},
        {"DNF(1:999999999999)", std::nullopt},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csv_parse_time(c.text), c.expected);
        // Whatever is read must come back the same from its export text.
        if (!c.expected) continue;
        SolveData solve;
        solve.time_ms = c.expected->time_ms;
        solve.penalty = c.expected->penalty;
        EXPECT_EQ(csv_parse_time(csv_time_text(solve)), c.expected) << csv_time_text(solve);
    }
}

TEST(SolveCsv, dates_in_local_time) {
    // The tests run with TZ=UTC, so local time is UTC here.
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2025-01-16 08:49:47", 1737017387.0},
        {" 2025-01-16 08:49:47 ", 1737017387.0},
        {"2025-01-16 08:49:47.25", 1737017387.25},
        {"2025/01/16 08:49:47", 1737017387.0},
        {"2025-01-16 08:49", 1737017340.0},
        {"2025-1-6 8:49:47", 1736153387.0},
        {"2024-02-29 23:59", 1709251140.0},
        {"2023-02-29 10:00:00", std::nullopt},
        {"2025-01-16 25:00:00", std::nullopt},
        {"16.01.2025 08:49:47", std::nullopt},
        {"2025-01-16", std::nullopt},
        {"2025-01-16 08:49:47 extra", std::nullopt},
        {"2025-01-16 08:49:47.1234567", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csv_parse_date(c.text), c.expected);
    }
    EXPECT_EQ(csv_local_date(1737017387.9), "2025-01-16 08:49:47");
    EXPECT_EQ(csv_local_date(0), "1970-01-01 00:00:00");
}

// The export's date writer looks a zone's offset up once an hour; every date
// it writes must still be the one csv_local_date gives, in zones whose offset
// changes inside an hour of UTC time (a 30-minute summer time on Lord Howe
// Island), on the hour (Berlin), or never (UTC), and before 1970.
TEST(SolveCsv, date_writer_agrees_with_local_dates_across_offset_changes) {
    const char* const old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    struct Zone {
        const char* tz;
        double change;  // an offset change of the zone, in seconds since the epoch
    };
    const Zone zones[] = {
        {"Europe/Berlin", 1743296400.0},       // 2025-03-30 01:00 UTC, clocks forward
        {"Europe/Berlin", 1761440400.0},       // 2025-10-26 01:00 UTC, clocks back
        {"Australia/Lord_Howe", 1743865200.0},  // 2025-04-05 15:00 UTC, back 30 minutes
        {"Australia/Lord_Howe", 1759591800.0},  // 2025-10-04 15:30 UTC, forward 30 minutes
        {"UTC", -86400.5},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        setenv("TZ", z.tz, 1);
        tzset();
        CsvDateWriter writer;
        std::string written;
        std::vector<std::string> expected;
        // Two hours either side of the change, in steps that land on both
        // sides of every quarter hour, with fractions of a second.
        for (double t = z.change - 7200; t <= z.change + 7200; t += 97.25) {
            writer.append(written, t);
            written += '\n';
            expected.push_back(csv_local_date(t));
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(written.substr(start, end - start));
        EXPECT_EQ(lines, expected);
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SolveCsv, cube_sizes_from_comments) {
    const std::pair<const char*, CubeSizeCode> cases[] = {
        {"[Main][3x3]", 3},          {"[Skewb training][3x3]", -2}, {"[9x9]", 9},
        {"[12x12]", 12},             {"[0x0]", 3},                  {"[Main][Square-1]", -1},
        {"SQUARE1 practice", -1},    {"square-1", 3},               {"[Pyraminx]", -3},
        {"[PYRAMINX]", -3},          {"13x3", 3},                   {"4x5", 3},
        {"", 3},                     {"[Main][2x2]", 2},            {"7x7x7", 7},
        {"99999999999x99999999999", 3},
    };
    for (const auto& [comment, size] : cases) {
        SCOPED_TRACE(comment);
        EXPECT_EQ(csv_cube_size(comment), size);
    }
}

// Which comment cells say more than the puzzle tags this program's export writes: those
// are the comments an import cannot keep.
TEST(SolveCsv, comments_beyond_the_puzzle_tags) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"   ", true},
        {"[3x3]", true},
        {" [Main][12x12] ", true},
        {"[Main][Square-1]", true},
        {"[][Pyraminx]", true},
        {"[Skewb training][3x3]", true},
        {"Hola", false},
        {"two; parts", false},
        {"3x3", false},
        {"[3x4]", false},
        {"[x]", false},
        {"[Main][3x3] PB!", false},
        {"Main][3x3]", false},
        {"[Main] [3x3]", false},
        {"[Main][Megaminx]", false},
    };
    for (const auto& [comment, tag_only] : cases) {
        SCOPED_TRACE(comment);
        EXPECT_EQ(csv_comment_is_tag_only(comment), tag_only);
    }
    // Every comment the export writes is a tag.
    for (const CubeSizeCode size : {3, 2, 7, -1, -2, -3})
        for (const char* session : {"", "Main", "My [old] one"}) EXPECT_TRUE(csv_comment_is_tag_only(csv_comment(session, size)));
}

TEST(SolveCsv, rows_and_quoting) {
    const auto rows = parse_csv("a;\"b;c\";\"say \"\"hi\"\"\"\r\n\"R U\r\nF\";;\n\nlast;x", ';');
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_THAT(rows[0], ElementsAre("a", "b;c", "say \"hi\""));
    EXPECT_THAT(rows[1], ElementsAre("R U\r\nF", "", ""));
    EXPECT_TRUE(rows[2].empty());
    EXPECT_THAT(rows[3], ElementsAre("last", "x"));
    EXPECT_THAT(parse_csv("Time,Scramble\n12.34,\"R, U\"\n", ','),
                ElementsAre(ElementsAre("Time", "Scramble"), ElementsAre("12.34", "R, U")));
    EXPECT_TRUE(parse_csv("", ';').empty());

    EXPECT_EQ(csv_separator("a,b;c\nx"), ';');
    EXPECT_EQ(csv_separator("a,b\nx;y"), ',');

    EXPECT_EQ(csv_field("R U"), "R U");
    EXPECT_EQ(csv_field("a;b"), "\"a;b\"");
    EXPECT_EQ(csv_field("say \"x\""), "\"say \"\"x\"\"\"");
    EXPECT_EQ(csv_field("R\nU"), "\"R\nU\"");
    EXPECT_EQ(csv_field("a,b"), "a,b");
}

TEST(SolveCsv, header_names) {
    struct Case {
        const char* name;
        std::vector<std::string> header;
        CsvColumns expected;
    };
    const Case cases[] = {
        {"export_header", {"No.", "Time", "Comment", "Scramble", "Date", "P."}, {0, 1, 2, 3, 4, 5}},
        {"web_timer_phase_column", {"No.", "Time", "Comment", "Scramble", "Date", "P.1"}, {0, 1, 2, 3, 4, -1}},
        {"time_and_scramble_only", {"Time", "Scramble"}, {-1, 0, 2, 1, 4, -1}},
        {"bom_spaces_and_case", {"\xEF\xBB\xBF" "No.", " TIME ", "Penalty", "DateTime"}, {0, 1, 2, 3, 3, 2}},
        {"japanese", {"#", "タイム", "コメント", "スクランブル", "日時", "ペナルティ"}, {0, 1, 2, 3, 4, 5}},
        {"later_cell_wins", {"time", "status", "Time", "id", "no"}, {4, 2, 2, 3, 4, 1}},
        {"unknown_names_keep_positions", {"a", "b"}, {-1, 1, 2, 3, 4, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv_columns(c.header), c.expected);
    }
}

TEST(SolveCsv, export_rows) {
    SolveData plus2;
    plus2.timestamp = 1737017387.9;
    plus2.time_ms = 12345;
    plus2.scramble = "R U \"x\"";
    plus2.penalty = Penalty::PLUS_2;
    plus2.session_name = "";
    plus2.cube_size = -1;
    EXPECT_EQ(csv_row(7, plus2), "7;14.345+;[Square-1];\"R U \"\"x\"\"\";2025-01-16 08:49:47;+2\r\n");
    SolveData dnf = plus2;
    dnf.penalty = Penalty::DNF;
    dnf.time_ms = 9870;
    dnf.session_name = "a;b";
    dnf.cube_size = 5;
    dnf.scramble = "";
    EXPECT_EQ(csv_row(1, dnf), "1;DNF(9.870);\"[a;b][5x5]\";;2025-01-16 08:49:47;DNF\r\n");
    EXPECT_EQ(csv_time_text(SolveData{std::nullopt, 0, 65000, "", Penalty::NONE, "Main", 3}), "65.000");
}

// The export writes each row in place; every row must read as the field
// functions spell its parts: odd numbers, times and sizes, texts that need
// quotes, and dates on leap days, at the ends of days, before 1970 and at the
// ends of the four-digit years (beyond them the local date is written as is).
TEST(SolveCsv, rows_written_in_place_agree_with_the_field_functions) {
    struct Row {
        std::int64_t number;
        std::int64_t time_ms;
        Penalty penalty;
        std::string scramble;
        std::string session;
        CubeSizeCode size;
        double timestamp;
    };
    const Row rows[] = {
        {1, 12345, Penalty::NONE, "R U R'", "Main", 3, 1737017387.9},
        {0, 0, Penalty::PLUS_2, "", "", 2, 951782400.0},                    // 2000-02-29 00:00:00
        {-12, -1500, Penalty::NONE, "F\r\nB", "x\"y", 7, 951868799.5},     // 2000-02-29 23:59:59
        {999999999999, 999999999, Penalty::DNF, "a;b", "Long;name", -1, -1.5},
        {5, 7, Penalty::DNF, "\"", "S", -2, -62135596800.0},               // 0001-01-01
        {6, 1001, Penalty::PLUS_2, "U2", "", -3, 253402300799.0},           // 9999-12-31 23:59:59
        {7, 1002, Penalty::NONE, "D", "Main", 12, 253402300800.0},          // 10000-01-01
        {8, 1003, Penalty::NONE, "L", "Main", 0, -62167219201.0},           // before year 0
        {9, 1004, Penalty::NONE, "B'", "[odd]", -7, 4107542400.0},          // 2100-03-01, no leap day before
        {10, 59999, Penalty::PLUS_2, std::string(300, 'R'), std::string(200, ';'), 4, 1e9},
    };
    const char* const old_tz = std::getenv("TZ");
    const std::string saved = old_tz ? old_tz : "";
    for (const char* tz : {"UTC", "Europe/Berlin", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        tzset();
        std::string written;
        std::string expected;
        CsvDateWriter dates;
        for (const Row& r : rows) {
            append_csv_row(written, r.number, r.time_ms, r.penalty, r.scramble, r.session, r.size, r.timestamp, dates);
            const SolveData solve{std::nullopt, r.timestamp, r.time_ms, r.scramble, r.penalty, r.session, r.size};
            const char* penalty = r.penalty == Penalty::DNF ? "DNF" : (r.penalty == Penalty::PLUS_2 ? "+2" : "");
            expected += std::to_string(r.number) + ";" + csv_time_text(solve) + ";" +
                        csv_field(csv_comment(r.session, r.size)) + ";" + csv_field(r.scramble) + ";" +
                        csv_local_date(r.timestamp) + ";" + penalty + "\r\n";
        }
        EXPECT_EQ(written, expected);
    }
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace korvane
