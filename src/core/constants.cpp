#include "core/constants.h"

#include <QDir>

namespace korvane {

bool random_state_available = false;
bool two_phase_available = false;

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

Vec3 mat_mul_vec(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace korvane
