#pragma once

#include <QWidget>

namespace korvane {

class DatabaseManager;

// The Settings tab. Its pages are not built into this version yet: the tab shows a note.
class SettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTab(DatabaseManager* db_replay = nullptr, QWidget* parent = nullptr);

    // Re-reads every control from the settings.
    void refresh_all();

    DatabaseManager* db_replay = nullptr;

signals:
    // A change made on the tab was stored and saved.
    void settings_changed();
};

}  // namespace korvane
