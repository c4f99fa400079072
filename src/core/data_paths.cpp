/*
 * Derives the data paths from one base directory and keeps them in a single shared object. The
 * getters return references into it, empty until set_base_dir has run. On Linux, base "/opt/k"
 * gives "/opt/k/data/timer_solves.db". Only strings are built; no folder is created.
 */
#include "core/data_paths.h"

#include <QDir>

namespace korvane {

namespace {
struct Paths {
    QString base;
    QString data;
    QString timer;
    QString replay;
    QString algdb;
};

Paths& paths() {
    static Paths p;
    return p;
}
}  // namespace

void set_base_dir(const QString& base_dir) {
    Paths& p = paths();
    p.base = QDir(base_dir).absolutePath();
    p.data = QDir(p.base).filePath(QStringLiteral("data"));
    p.timer = QDir(p.data).filePath(QStringLiteral("timer_solves.db"));
    p.replay = QDir(p.data).filePath(QStringLiteral("replay_data.db"));
    p.algdb = QDir(p.data).filePath(QStringLiteral("algorithm_db.db"));
}

const QString& BASE_DIR() { return paths().base; }
const QString& DATA_DIR() { return paths().data; }
const QString& DB_FILENAME_TIMER() { return paths().timer; }
const QString& DB_FILENAME_REPLAY() { return paths().replay; }
const QString& DB_FILENAME_ALGDB() { return paths().algdb; }

}  // namespace korvane
