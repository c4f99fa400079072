#include "tools/settings_tab.h"

#include "core/settings_manager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

SettingsTab::SettingsTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), db_replay(db) {
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("The settings pages are not available in this build."), this);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    // The object is looked up when the change happens, not now: tests replace it.
    connect(this, &SettingsTab::settings_changed, this, [] { SettingsManager::instance().notify_changed(); });
}

void SettingsTab::refresh_all() {}

}  // namespace korvane
