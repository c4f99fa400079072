#pragma once

#include "widgets/themes.h"

#include <QWidget>

namespace korvane {

// What the main window asks of each of its tabs. The window builds the tabs, puts them in
// its tab frame and from then on reaches them only through these calls, so a new tab needs
// no code in the window beyond being added. Each call touches the tab's own widgets only.
class MainTab : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Gives the tab's own widgets the style sheets of theme. The window has set the
    // theme's application palette before, and repaints every widget after every tab has
    // had the theme.
    virtual void apply_theme(const Theme& theme) = 0;
    // Re-reads from the settings what the tab shows, after the settings reported a change
    // (the theme has been applied just before).
    virtual void refresh_from_settings() = 0;
    // Re-translates the tab's own texts after a language change.
    virtual void update_language() = 0;
    // The tab became the current main tab.
    virtual void tab_shown() = 0;
};

}  // namespace korvane
