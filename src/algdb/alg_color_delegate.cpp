/*
 * Draws a cell's coloured runs side by side, moving right by the width of each text, and leaves
 * cells without runs to the base delegate.
 */
#include "algdb/alg_color_delegate.h"

#include "algdb/move_colors.h"

#include <QFontMetrics>
#include <QPainter>

namespace korvane {

void AlgColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<MoveColorRuns> runs = move_color_runs_from_variant(index.data(ALG_COLOR_RUNS_ROLE));
    if (!runs) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The painter is shared with other cells, so the font and pen set below must be undone by the
    // restore at the end.
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, option.palette.highlight());
    QFont font = painter->font();
    font.setPointSize(10);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // Left edge of the next run: in a cell starting at 0, runs 20 and 14 wide start at 4 and 24.
    int x = option.rect.left() + 4;
    for (const auto& [text, color] : *runs) {
        const QString shown = QString::fromStdString(text);
        const int advance = metrics.horizontalAdvance(shown);
        painter->setPen(QColor(QString::fromStdString(color)));
        // Plain text: a run's text is never read as markup.
        painter->drawText(QRect(x, option.rect.top(), advance, option.rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          shown);
        x += advance;
    }
    painter->restore();
}

}  // namespace korvane
