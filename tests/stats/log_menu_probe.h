// Opens a solve log's context menu as a right click does, reads its entries while it is
// up, and optionally triggers one of them: the pages' edits are reached the way the
// user reaches them.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvane::test {

// The menu's entries, "-" for a separator, a submenu's entries after its title and ">".
inline QStringList menu_texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* a : menu.actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->menu())
            for (const QAction* sub : a->menu()->actions()) texts << QStringLiteral(">") + sub->text();
    }
    return texts;
}

inline QAction* menu_action(const QMenu& menu, const QStringList& path) {
    for (QAction* a : menu.actions()) {
        if (a->text() != path.front()) continue;
        if (path.size() == 1) return a;
        return a->menu() ? menu_action(*a->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

// Right-clicks the log; returns the entries of the menu shown (empty: none was shown)
// and triggers the entry at `pick` ("Status/DNF") when given.
inline QStringList open_log_menu(QTableView& log, const QString& pick = {}) {
    QStringList shown;
    // The menu runs its own event loop; the poll finds it there.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        shown = menu_texts(*menu);
        QAction* chosen = pick.isEmpty() ? nullptr : menu_action(*menu, pick.split(QLatin1Char('/')));
        EXPECT_TRUE(pick.isEmpty() || chosen) << pick.toStdString();
        menu->close();
        if (chosen) chosen->trigger();
    });
    poll.start();
    // Returns once the menu has closed, or at once when none opens.
    emit log.customContextMenuRequested(QPoint(2, 2));
    poll.stop();
    EXPECT_TRUE(pick.isEmpty() || !shown.isEmpty()) << "no menu for " << pick.toStdString();
    return shown;
}

}  // namespace korvane::test
