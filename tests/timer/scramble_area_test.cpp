#include "timer/scramble_area.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

// A 7x7x7 scramble is 100 moves of up to four characters.
QString long_scramble(int moves) {
    static const char* const faces[] = {"3Rw", "U'", "3Fw2", "L", "Dw'", "B2"};
    QStringList list;
    for (int i = 0; i < moves; ++i) list << QString::fromLatin1(faces[i % 6]);
    return list.join(QLatin1Char(' '));
}

class ScrambleAreaTest : public testing::Test {
protected:
    void SetUp() override {
        auto* label = new QLabel;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(ScrambleArea::FULL_POINT_SIZE);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        area = std::make_unique<ScrambleArea>(label);
    }

    void show_at(int width) {
        area->resize(width, area->height());
        area->show();
        QCoreApplication::processEvents();
    }

    int point_size() const { return area->label()->font().pointSize(); }
    bool scrolls() const { return area->verticalScrollBar()->maximum() > 0; }
    // Every line of the text lies inside the area.
    bool shows_whole() const {
        return area->viewport()->height() >= area->label()->heightForWidth(area->viewport()->width());
    }

    std::unique_ptr<ScrambleArea> area;
};

TEST_F(ScrambleAreaTest, fits_the_font_between_its_limits_and_grows_beyond_them) {
    struct Case {
        const char* what;
        int moves;
        int width;
        bool full_size;
        bool smallest;
        bool within_bound;  // false: taller than the bound, to show the text whole
    };
    const Case cases[] = {
        {"3x3x3 at the window's width", 20, 1150, true, false, true},
        {"40 moves at the window's width", 40, 1150, false, false, true},
        {"7x7x7 at the window's width", 100, 1150, false, false, true},
        {"7x7x7 in a narrow window", 100, 500, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show_at(c.width);
        area->set_text(long_scramble(c.moves));
        QCoreApplication::processEvents();
        EXPECT_EQ(point_size() == ScrambleArea::FULL_POINT_SIZE, c.full_size) << point_size();
        EXPECT_EQ(point_size() == ScrambleArea::SMALLEST_POINT_SIZE, c.smallest) << point_size();
        EXPECT_GE(point_size(), ScrambleArea::SMALLEST_POINT_SIZE);
        EXPECT_EQ(area->height() <= ScrambleArea::DEFAULT_MAX_HEIGHT, c.within_bound) << area->height();
        EXPECT_GT(area->height(), 0);
        EXPECT_FALSE(scrolls());
        EXPECT_TRUE(shows_whole()) << area->height();
    }
    // Back to a short scramble: full size, and the area as low as its one line.
    area->set_text(QStringLiteral("R U R' U'"));
    QCoreApplication::processEvents();
    EXPECT_EQ(point_size(), ScrambleArea::FULL_POINT_SIZE);
    EXPECT_LT(area->height(), ScrambleArea::DEFAULT_MAX_HEIGHT);
    EXPECT_FALSE(scrolls());
}

TEST_F(ScrambleAreaTest, a_wider_area_fits_again_at_a_larger_size) {
    show_at(500);
    area->set_text(long_scramble(60));
    QCoreApplication::processEvents();
    const int narrow = point_size();
    show_at(1400);
    EXPECT_GT(point_size(), narrow);
}

// A scramble can arrive while the Timer tab is not the current tab: the area is hidden then,
// and it fits the text when it is shown again, whether or not its width changed meanwhile.
TEST_F(ScrambleAreaTest, a_text_set_while_hidden_is_fitted_when_shown) {
    area->set_text(long_scramble(100));
    EXPECT_EQ(point_size(), ScrambleArea::FULL_POINT_SIZE);
    show_at(500);
    EXPECT_EQ(point_size(), ScrambleArea::SMALLEST_POINT_SIZE);
    EXPECT_TRUE(shows_whole());

    area->set_text(QStringLiteral("R U R' U'"));
    QCoreApplication::processEvents();
    ASSERT_EQ(point_size(), ScrambleArea::FULL_POINT_SIZE);
    area->hide();
    area->set_text(long_scramble(100));
    area->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(point_size(), ScrambleArea::SMALLEST_POINT_SIZE);
    EXPECT_FALSE(scrolls());
    EXPECT_TRUE(shows_whole());
}

}  // namespace
}  // namespace korvane
