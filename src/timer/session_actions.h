#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace korvane {

class DatabaseManager;
class SessionSolves;
class SessionTabPages;
class TavrelLogic;

// The session flows of the tab bar: rename a session (a double-click), and
// close its tab (the close button), which asks whether to merge the session
// into "Cumulative", close the tab only, or delete its solves. The file changes
// first; the loaded rows, the pages and the logic's session follow only when
// it took the change. Every question goes through the prompts.
class SessionActions : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the questions it asks.
    SessionActions(DatabaseManager& db, TavrelLogic& logic, SessionSolves& solves, SessionTabPages& pages,
                   QWidget& window);

    void rename_session(int index);
    void close_session_tab(int index);

signals:
    // Tabs were opened, renamed or closed: the tab state is to be saved now.
    void tabs_changed();
    // Stored solves changed in a way the Stats tab must recalculate for.
    void stats_stale();
    // Sessions were renamed, merged or removed: the whole timer tab must be read again.
    void reload_requested();

private:
    // UPDATE of every stored solve of one session to another name, with the
    // cache rows of both names, in one transaction; then the loaded rows.
    // False (printed as `failure`) when the file refused it.
    bool _move_session(const QString& from, const QString& to, const char* failure);
    void _close_page(QWidget* page);

    DatabaseManager& _db;
    TavrelLogic& _logic;
    SessionSolves& _solves;
    SessionTabPages& _pages;
    QWidget& _window;
};

}  // namespace korvane
