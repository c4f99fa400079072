#pragma once

#include <QStyledItemDelegate>

namespace korvane {

// Paints a moves cell in its per-move colours (ALG_COLOR_RUNS_ROLE), one run
// after the other from the left edge. A cell without usable runs is painted
// the default way, as its plain moves text.
class AlgColorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace korvane
