#include "app/placeholder_tabs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

PlaceholderPage::PlaceholderPage(const QString& object_name, const QString& note, QWidget* parent)
    : MainTab(parent) {
    setObjectName(object_name);
    auto* layout = new QVBoxLayout(this);
    _note = new QLabel(note, this);
    _note->setTextFormat(Qt::PlainText);
    _note->setAlignment(Qt::AlignCenter);
    layout->addWidget(_note);
}

StatsTabPlaceholder::StatsTabPlaceholder(const QString& object_name, QWidget* parent)
    : PlaceholderPage(object_name, QStringLiteral("Graphic-mode statistics: coming in the next build."), parent) {}

void StatsTabPlaceholder::tab_shown() {
    if (_needs_update) reload_data();
}

}  // namespace korvane
