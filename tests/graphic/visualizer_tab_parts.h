#pragma once

// The Graphic Mode tab's solve on display, reached as the tab's child object: the
// tests drive the solve and read it through its own public face.
#include "graphic/session_tree_widget.h"
#include "graphic/shown_solve_controller.h"
#include "support/tab_parts.h"

#include <QObject>
#include <QTreeWidgetItem>

#include <cstdint>

namespace korvane::test {

inline ShownSolveController& shown_solve(const QObject& tab) {
    return *part<ShownSolveController>(tab, "shown_solve");
}

// Clicks a log item in the tab's session tree, made as the tree makes them.
inline void click_log(const QObject& tab, std::int64_t id) {
    auto* item = new QTreeWidgetItem(QStringList{QStringLiteral("log")});
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    item->setData(0, SessionTreeWidget::KIND_ROLE, QStringLiteral("log"));
    part<SessionTreeWidget>(tab, "tree")->addTopLevelItem(item);
    emit part<SessionTreeWidget>(tab, "tree")->itemClicked(item, 0);
}

}  // namespace korvane::test
