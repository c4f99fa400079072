#include "widgets/fitted_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

namespace korvane {
namespace {

bool fits(const QLineEdit& field, const QString& text) {
    return QFontMetrics(field.font()).horizontalAdvance(text) < line_edit_text_width(field);
}

TEST(FittedText, a_fixed_width_field_shows_its_whole_placeholder) {
    const QString date = QStringLiteral("YYYY/MM/DD HH:MM:SS");
    struct Case {
        const char* name;
        int width;
        QString text;
        bool font_shrinks;
    };
    const Case cases[] = {
        {"date placeholder in 140 px", 140, date, true},
        {"short text", 140, QStringLiteral("0.00"), false},
        {"date in a wide field", 400, date, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        QFont start = field.font();
        start.setPointSizeF(10.0);  // the size the program's widgets start with
        field.setFont(start);
        field.setFixedWidth(c.width);
        ASSERT_EQ(fits(field, c.text), !c.font_shrinks);
        fit_font_to_text(field, c.text);
        EXPECT_TRUE(fits(field, c.text));
        EXPECT_EQ(field.font().pointSizeF() < 10.0, c.font_shrinks);
        // No smaller than needed: half a point more would not fit.
        if (c.font_shrinks) {
            QLineEdit bigger;
            QFont f = field.font();
            f.setPointSizeF(f.pointSizeF() + 0.5);
            bigger.setFont(f);
            bigger.setFixedWidth(c.width);
            EXPECT_FALSE(fits(bigger, c.text));
        }
    }
}

TEST(FittedText, a_number_column_widens_only_when_its_largest_number_would_be_elided) {
    QStandardItemModel model(1, 2);
    QTableView view;
    view.setModel(&model);
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    auto shown_whole = [&](long long n) {
        const QString text = QString::number(n);
        return view.fontMetrics().elidedText(text, Qt::ElideRight, view.columnWidth(0) - 2 * margin) == text;
    };
    struct Case {
        const char* name;
        int width;
        long long largest;
        bool widens;
    };
    const Case cases[] = {
        {"seven digits in 50 px", 50, 1000000, true},
        {"six digits in 50 px", 50, 999999, true},
        {"three digits in 50 px", 50, 999, false},
        {"seven digits in a column the user made wide", 200, 1000000, false},
        {"an empty table", 50, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setColumnWidth(0, c.width);
        ASSERT_EQ(c.largest == 0 || shown_whole(c.largest), !c.widens);
        widen_to_fit_number(view, 0, c.largest);
        EXPECT_EQ(view.columnWidth(0) > c.width, c.widens);
        if (c.largest > 0) {
            EXPECT_TRUE(shown_whole(c.largest));
        }
    }
}

// Cuts are counted in code units here, so the table shows where a cut may not fall.
TEST(FittedText, elision_keeps_the_longest_start_that_fits_and_never_splits_a_character) {
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;  // the longest text that fits, in code units
        QString expected;
    };
    const QString e = QString::fromUtf8("\u2026");
    const QString emoji = QString::fromUtf8("\U0001F9CA");      // two code units
    const QString accent = QString::fromUtf8("e\u0301");        // e + combining acute
    const Case cases[] = {
        {"fits whole", QStringLiteral("Evening"), 7, QStringLiteral("Evening")},
        {"one unit too long", QStringLiteral("Evening"), 6, QStringLiteral("Eveni") + e},
        {"cut to the ellipsis alone", QStringLiteral("Evening"), 1, e},
        {"nothing fits", QStringLiteral("Evening"), 0, e},
        {"empty", QString(), 0, QString()},
        {"a surrogate pair is not halved", QStringLiteral("ab") + emoji + QStringLiteral("cd"), 4,
         QStringLiteral("ab") + e},
        {"a surrogate pair kept whole", QStringLiteral("ab") + emoji + QStringLiteral("cd"), 5,
         QStringLiteral("ab") + emoji + e},
        {"a combining mark stays on its letter", QStringLiteral("ab") + accent + QStringLiteral("cd"), 4,
         QStringLiteral("ab") + e},
        {"Japanese", QString::fromUtf8("夕方の練習セッション"), 5, QString::fromUtf8("夕方の練") + e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        const QString shown = elide_to_fit(c.text, [&](const QString& candidate) {
            ++calls;
            return candidate.size() <= c.limit;
        });
        EXPECT_EQ(shown.toStdString(), c.expected.toStdString());
        // A halving search: a 10-character name needs a handful of layouts, not one per cut.
        EXPECT_LE(calls, 6);
    }
}

}  // namespace
}  // namespace korvane
