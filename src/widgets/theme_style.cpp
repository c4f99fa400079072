#include "widgets/theme_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace korvane {

ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor ThemeStyle::indicator_outline(const QColor& window, const QColor& window_text) {
    return QColor((window.red() + window_text.red()) / 2, (window.green() + window_text.green()) / 2,
                  (window.blue() + window_text.blue()) / 2);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) return;
    const QPalette::ColorGroup group = option->state & State_Enabled ? QPalette::Normal : QPalette::Disabled;
    QColor outline = indicator_outline(option->palette.color(group, QPalette::Window),
                                       option->palette.color(group, QPalette::WindowText));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    // Over Fusion's own outline, which sits on the rectangle's edge pixels. A ring of one
    // pixel would be smeared over two by the antialiasing and never reach its colour.
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorCheckBox) {
        painter->setPen(QPen(outline, 1));
        painter->drawRect(edge);
    } else {
        painter->setPen(QPen(outline, 1.5));
        painter->drawEllipse(edge.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    painter->restore();
}

bool ThemeStyle::has_colour_emoji(const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (c >= 0x1F000 || (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2600 && c <= 0x27BF) ||
            (c >= 0x2B00 && c <= 0x2BFF))
            return true;
    return false;
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const bool label = element == CE_PushButtonLabel || element == CE_CheckBoxLabel ||
                       element == CE_RadioButtonLabel || element == CE_ToolButtonLabel;
    QString text;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        text = button->text;
    else if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option))
        text = tool->text;
    if (!label || option->state & State_Enabled || !has_colour_emoji(text)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * 0.35);
    QProxyStyle::drawControl(element, option, painter, widget);
    painter->restore();
}

void install_theme_style() {
    if (!qobject_cast<ThemeStyle*>(QApplication::style())) QApplication::setStyle(new ThemeStyle);
}

}  // namespace korvane
