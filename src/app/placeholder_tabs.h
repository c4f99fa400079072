#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace korvane {

// Stand-ins for the tabs that are not built into this version yet. Each shows a short note
// and offers the calls the main window makes on the real tab, so the window's wiring (lazy
// reloads, language refresh, session selection) is real and tested.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& object_name, const QString& note, QWidget* parent = nullptr);

private:
    QLabel* _note = nullptr;
};

// A statistics sub-tab's surface: flagged for a reload, reloaded lazily.
class StatsTabPlaceholder : public PlaceholderPage {
    Q_OBJECT
public:
    StatsTabPlaceholder(const QString& object_name, QWidget* parent = nullptr);
    void mark_needs_update() { _needs_update = true; }
    void reload_data() {
        ++reload_count;
        _needs_update = false;
        _initial_load_done = true;
    }
    void _update_recalc_button_state() {}

    bool _needs_update = false;
    bool _initial_load_done = false;
    int reload_count = 0;
};

// The 3D tab's surface.
class VisualizerTabPlaceholder : public PlaceholderPage {
    Q_OBJECT
public:
    explicit VisualizerTabPlaceholder(QWidget* parent = nullptr);
    void _load_sessions_to_tree() { ++tree_reloads; }
    void update_ui_text() {}
    int tree_reloads = 0;
};

}  // namespace korvane
