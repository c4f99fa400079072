// The graphic-mode log model: texts, sort keys, colours and the proxy's order.
#include "stats/graphic_solve_table_model.h"
#include "stats/stats_test_values.h"

#include <QAbstractItemModelTester>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::CODE_OK;
using test::CODE_P2;
using test::CODE_DNF;

using testing::ElementsAre;


GraphicSolveRow row(std::int64_t id, std::int64_t ms, int penalty, CubeSizeCode size, const char* session,
                    const char* scramble, double ts) {
    GraphicSolveRow r;
    r.id = id;
    r.time_ms = ms;
    r.penalty = penalty;
    r.cube_size = size;
    r.session_name = session;
    r.scramble = scramble;
    r.timestamp = ts;
    r.source = "solo";
    return r;
}

// 2023-11-14 22:13:20 UTC (the tests run in UTC), plus the fraction.
constexpr double TS = 1'700'000'000.75;

std::shared_ptr<const std::vector<GraphicSolveRow>> fixture() {
    return std::make_shared<const std::vector<GraphicSolveRow>>(std::vector<GraphicSolveRow>{
        row(11, 12345, CODE_OK, 3, "Graphic Mode", "R U R'", TS),
        row(12, 10000, CODE_P2, -1, "Online Mode", "/ (1,0)", TS + 3600),
        row(13, 8000, CODE_DNF, 4, "Benchmark", "", TS - 86400),
        row(14, 9000, CODE_OK, -2, "Graphic Mode", "R L'", TS + 60),
        row(15, 11000, CODE_OK, -3, "Graphic Mode", "u", TS + 120),
    });
}

TEST(GraphicSolveTableModel, texts_and_sort_keys) {
    GraphicSolveTableModel model(fixture(), QColor("#FF5555"), QColor("#FFAA00"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c) headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"#", "Time", "Cube", "Session", "Scramble", "Date"}));

    struct Cell {
        int row;
        int column;
        QString text;
        QVariant key;
    };
    const Cell cells[] = {
        {0, 0, "1", 1},
        {4, 0, "5", 5},
        {0, 1, "12.345", qint64{12345}},
        {1, 1, "10.000+2", qint64{12000}},
        {2, 1, "DNF", qint64{999999999}},
        {0, 2, "3x3", 3},
        {1, 2, "Square-1", -1},
        {2, 2, "4x4", 4},
        {3, 2, "Skewb", -2},
        {4, 2, "Pyraminx", -3},
        {1, 3, "Online Mode", "Online Mode"},
        {0, 4, "R U R'", "R U R'"},
        {2, 4, "", ""},
        {0, 5, "2023-11-14 22:13", TS},
        {2, 5, "2023-11-13 22:13", TS - 86400},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const QModelIndex at = model.index(c.row, c.column);
        EXPECT_EQ(model.data(at).toString(), c.text);
        EXPECT_EQ(model.data(at, Qt::UserRole), c.key);
        EXPECT_EQ(model.flags(at), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Every cell of a DNF or +2 row takes its colour; other rows keep the view's.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model.data(model.index(2, c), Qt::ForegroundRole).value<QColor>(), QColor("#FF5555"));
        EXPECT_EQ(model.data(model.index(1, c), Qt::ForegroundRole).value<QColor>(), QColor("#FFAA00"));
        EXPECT_FALSE(model.data(model.index(0, c), Qt::ForegroundRole).isValid());
    }
}

TEST(GraphicSolveTableModel, proxy_sorts_by_the_keys) {
    GraphicSolveTableModel model(fixture(), QColor("#FF5555"), QColor("#FFAA00"));
    // A fresh proxy each time: equal keys then keep the list's order.
    auto order = [&](int column, Qt::SortOrder direction) {
        GraphicSolveSortProxy proxy;
        proxy.setSourceModel(&model);
        proxy.sort(column, direction);
        std::vector<std::int64_t> ids;
        for (int r = 0; r < proxy.rowCount(); ++r)
            ids.push_back(model.row_at(proxy.mapToSource(proxy.index(r, 0)).row()).id);
        return ids;
    };
    EXPECT_THAT(order(0, Qt::DescendingOrder), ElementsAre(15, 14, 13, 12, 11));
    // The +2 of raw 10.000 sorts as 12.000, before 12.345; the DNF sorts last.
    EXPECT_THAT(order(1, Qt::AscendingOrder), ElementsAre(14, 15, 12, 11, 13));
    EXPECT_THAT(order(2, Qt::AscendingOrder), ElementsAre(15, 14, 12, 11, 13));
    EXPECT_THAT(order(3, Qt::AscendingOrder), ElementsAre(13, 11, 14, 15, 12));
    EXPECT_THAT(order(4, Qt::AscendingOrder), ElementsAre(13, 12, 14, 11, 15));
    EXPECT_THAT(order(5, Qt::DescendingOrder), ElementsAre(12, 15, 14, 11, 13));

    // The fast comparison gives the order of the UserRole keys themselves.
    for (int column = 0; column < GraphicSolveTableModel::COLUMN_COUNT; ++column) {
        SCOPED_TRACE(column);
        for (int a = 0; a < model.rowCount(); ++a)
            for (int b = 0; b < model.rowCount(); ++b) {
                const QVariant x = model.data(model.index(a, column), Qt::UserRole);
                const QVariant y = model.data(model.index(b, column), Qt::UserRole);
                EXPECT_EQ(model.key_less(a, b, column), QVariant::compare(x, y) == QPartialOrdering::Less);
            }
    }
}

}  // namespace
}  // namespace korvane
