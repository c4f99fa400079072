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

StatsTabPlaceholder::StatsTabPlaceholder(const QString& object_name, bool load_on_first_show, QWidget* parent)
    : PlaceholderPage(object_name, QStringLiteral("Statistics: coming in the next build."), parent),
      _load_on_first_show(load_on_first_show) {}

void StatsTabPlaceholder::tab_shown() {
    if (_needs_update || (_load_on_first_show && !_initial_load_done)) reload_data();
}

}  // namespace korvane
