#include "widgets/plain_label.h"

#include <QLabel>

namespace korvane {

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace korvane
