#pragma once

// What the algorithm tab's benches share: the median of their runs and the picture mode.

#include "algdb/algorithm_database_tab.h"
#include "storage/database_manager.h"

#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace korvane::bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// With "--shot FILE [size method category]" among the arguments, saves a picture of a
// 1400x900 tab (the category chosen when given, else the top page) and gives the exit code;
// nothing without them.
inline std::optional<int> save_tab_shot_if_asked(DatabaseManager& db, const QStringList& args) {
    if (args.size() < 3 || args[1] != QStringLiteral("--shot")) return std::nullopt;
    AlgorithmDatabaseTab tab(&db);
    tab.resize(1400, 900);
    tab.show();
    QApplication::processEvents();
    if (args.size() >= 6) tab._on_category_selected(args[3], args[4], args[5]);
    QApplication::processEvents();
    QApplication::processEvents();
    return tab.grab().save(args[2]) ? 0 : 1;
}

}  // namespace korvane::bench
