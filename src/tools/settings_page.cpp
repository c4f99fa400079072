/*
 * Builds the scrolling frame of a settings page and keeps its coloured labels in step with the
 * theme. theme_label styles a label at once and records it in _themed_labels, and apply_theme
 * later walks that list to restyle each one.
 */
#include "tools/settings_page.h"

#include "core/settings_manager.h"
#include "widgets/themes.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

SettingsPage::SettingsPage(const QString& object_name, QWidget* parent)
    : QScrollArea(parent), settings(SettingsManager::instance()) {
    setObjectName(object_name);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    _stack = new QVBoxLayout(content);
    _stack->setContentsMargins(20, 20, 20, 20);
    _stack->setSpacing(15);
    setWidget(content);
}

QLabel* SettingsPage::note_label(const QString& text, int pixel_size) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // The first arg fills in the size and the second turns %2 into a literal %1, leaving the
    // placeholder theme_label needs: "font-size: 11px; color: %1;".
    theme_label(label, QStringLiteral("font-size: %1px; color: %2;").arg(pixel_size).arg(QStringLiteral("%1")), "#888",
                "#666");
    return label;
}

void SettingsPage::theme_label(QLabel* label, const QString& format, const char* dark, const char* light) {
    label->setStyleSheet(format.arg(QString::fromLatin1(settings.dark_mode ? dark : light)));
    // Only pointers are kept, so the label and both colour strings must last as long as the page
    // uses them.
    _themed_labels.push_back({label, format, dark, light});
}

void SettingsPage::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    for (const ThemedLabel& t : _themed_labels) {
        const QString sheet = t.format.arg(QString::fromLatin1(light ? t.light : t.dark));
        if (t.label->styleSheet() != sheet) t.label->setStyleSheet(sheet);
    }
}

void SettingsPage::save_and_announce() {
    settings.save_settings();
    emit settings_changed();
}

}  // namespace korvane
