#include "graphic/cross_table_builder.h"

#include "core/console.h"
#include "core/data_paths.h"
#include "storage/gzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvane {

QString cross_table_path(const QString& data_dir, const QString& old_dir) {
    const QString name = QString::fromLatin1(CROSS_TABLE_FILE);
    const QString old_path = QDir(old_dir).filePath(name);
    if (data_dir.isEmpty()) return old_path;
    const QString path = QDir(data_dir).filePath(name);
    if (QFileInfo::exists(path) || !QFileInfo::exists(old_path)) return path;
    if (QDir().mkpath(data_dir)) {
        if (QFile::rename(old_path, path)) return path;
        // Another file system: a copy, then the old one goes.
        if (QFile::copy(old_path, path)) {
            QFile::remove(old_path);
            return path;
        }
        QFile::remove(path);  // a partial copy is no table
    }
    return old_path;
}

QString default_cross_table_path() { return cross_table_path(DATA_DIR(), QDir::currentPath()); }

CrossTableBuilder::CrossTableBuilder(QString cache_path, QObject* parent)
    : QThread(parent), _cache_path(std::move(cache_path)) {
    static const int registered = qRegisterMetaType<CrossEngineHandle>("korvane::CrossEngineHandle");
    (void)registered;
}

CrossTableBuilder::~CrossTableBuilder() {
    // Never destroyed while running: the owner aborts, but a late delete must not crash.
    abort();
    wait();
}

std::optional<CrossTable> CrossTableBuilder::_load() const {
    QFile file(_cache_path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Our table is under 1 MB unpacked; a file that unpacks to far more is not ours.
    const std::optional<QByteArray> bytes = gzip_decompress(file.readAll(), 32u * 1024u * 1024u);
    if (!bytes) return std::nullopt;
    return parse_cross_table(*bytes);
}

bool CrossTableBuilder::_save(const CrossTable& table) const {
    QSaveFile file(_cache_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Level 1: the file is a cache, and the worker should hand over the table quickly.
    const QByteArray data = gzip_compress(serialize_cross_table(table), 1);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CrossTableBuilder::run() {
    try {
        if (QFile::exists(_cache_path)) {
            emit progress(10, QStringLiteral("Loading Cross Table..."));
            if (std::optional<CrossTable> table = _load()) {
                if (_abort.load()) return;
                emit done(std::make_shared<const CrossSolverEngine>(std::move(*table)));
                return;
            }
        }
        emit progress(0, QStringLiteral("Building Cross Table (One-time, ~60s)..."));
        std::optional<CrossTable> table = build_cross_table(_abort, [this](int taken) {
            emit progress(static_cast<int>(static_cast<long long>(taken) * 100 / CROSS_STATE_COUNT),
                          QStringLiteral("Mapping %1...").arg(taken));
        });
        if (!table || _abort.load()) return;
        if (!_save(*table)) console_line(QStringLiteral("[CrossTable] Could not write %1; the table is kept in memory").arg(_cache_path));
        if (_abort.load()) return;
        emit done(std::make_shared<const CrossSolverEngine>(std::move(*table)));
    } catch (const std::exception& e) {
        console_line(std::string("[CrossTable] Build failed: ") + e.what());
    }
}

}  // namespace korvane
