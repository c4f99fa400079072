#include "widgets/fitted_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextBoundaryFinder>

#include <vector>

namespace korvane {

namespace {

// QLineEdit keeps this much room on each side of its text inside the contents rectangle.
constexpr int LINE_EDIT_SIDE_MARGIN = 2;

}  // namespace

int line_edit_text_width(const QLineEdit& field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = QRect(QPoint(0, 0), field.size());
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * LINE_EDIT_SIDE_MARGIN;
}

void widen_to_fit_placeholder(QLineEdit& field) {
    // The frame and margins take the same pixels at any width.
    const int chrome = field.width() - line_edit_text_width(field);
    // The text cursor takes a pixel past the last character.
    const int needed = field.fontMetrics().horizontalAdvance(field.placeholderText()) + 2 + chrome;
    if (field.minimumWidth() < needed) field.setMinimumWidth(needed);
}

void fit_font_to_text(QLineEdit& field, const QString& text) {
    QFont font = field.font();
    const int room = line_edit_text_width(field);
    // The text cursor takes a pixel past the last character.
    while (QFontMetrics(font).horizontalAdvance(text) + 1 > room && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != field.font()) field.setFont(font);
}

void widen_to_fit_number(QTableView& view, int column, long long largest) {
    if (column < 0 || largest <= 0) return;
    // The item views keep PM_FocusFrameHMargin + 1 on each side of a cell's text, and the
    // grid takes a pixel.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int needed = view.fontMetrics().horizontalAdvance(QString::number(largest)) + 2 * margin + 2;
    if (view.columnWidth(column) < needed) view.setColumnWidth(column, needed);
}

QString elide_to_fit(const QString& text, const std::function<bool(const QString&)>& fits) {
    if (fits(text)) return text;
    static const QString ellipsis = QString::fromUtf8("\u2026");
    // Cut only where a grapheme ends: half a surrogate pair or a lone combining mark
    // would draw as a box.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.push_back(at);
    std::size_t low = 0, high = cuts.size();  // cuts[0, low) are known to fit
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (fits(text.left(cuts[mid]) + ellipsis)) low = mid + 1;
        else high = mid;
    }
    return low == 0 ? ellipsis : text.left(cuts[low - 1]) + ellipsis;
}

}  // namespace korvane
