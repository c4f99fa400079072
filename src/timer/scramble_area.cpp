#include "timer/scramble_area.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace korvane {

ScrambleArea::ScrambleArea(QLabel* label, QWidget* parent) : QScrollArea(parent), _label(label) {
    setObjectName(QStringLiteral("scramble_area"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setWidget(_label);
    // setWidget() makes the label fill its background; the window's colour shows through
    // instead, as under a plain label.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    _label->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _fit();
}

void ScrambleArea::set_text(const QString& text) {
    _label->setText(text);
    _fit();
}

void ScrambleArea::set_max_text_height(int pixels) {
    _max_height = std::max(pixels, 1);
    _fit();
}

QSize ScrambleArea::sizeHint() const { return {QScrollArea::sizeHint().width(), _fitted_height}; }

QSize ScrambleArea::minimumSizeHint() const { return {0, _fitted_height}; }

void ScrambleArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (event->size().width() != _fitted_width || _fit_pending) _fit();
}

void ScrambleArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (_fit_pending) _fit();
}

int ScrambleArea::_text_height(int point_size, int width) const {
    QFont font = _label->font();
    font.setPointSize(point_size);
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 2),
                                              Qt::AlignCenter | Qt::TextWordWrap, _label->text());
    const QMargins m = _label->contentsMargins();
    return bounds.height() + m.top() + m.bottom() + 2 * _label->margin();
}

void ScrambleArea::_fit() {
    // Before the first layout the width is a guess; the resize that follows fits again.
    const int width = viewport()->width() - 2 * _label->margin();
    _fitted_width = width + 2 * _label->margin();
    int size = FULL_POINT_SIZE;
    int height = _text_height(size, width);
    // Hidden, the width is a guess (a narrow one before the first layout, which would step
    // through every size, each a font of its own to load): one measurement gives the layout
    // its height, and the search waits until the area is shown.
    _fit_pending = !isVisible();
    if (!_fit_pending)
        while (height > _max_height && size > SMALLEST_POINT_SIZE) height = _text_height(--size, width);
    if (_label->font().pointSize() != size) {
        QFont font = _label->font();
        font.setPointSize(size);
        _label->setFont(font);
    }
    const int shown = height;
    if (shown != _fitted_height) {
        _fitted_height = shown;
        setFixedHeight(shown);
        updateGeometry();
    }
}

}  // namespace korvane
