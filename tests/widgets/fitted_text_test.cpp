#include "widgets/fitted_text.h"

#include <QFontMetrics>
#include <QLineEdit>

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

}  // namespace
}  // namespace korvane
