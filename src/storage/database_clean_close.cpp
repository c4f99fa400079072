#include "storage/database_clean_close.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <atomic>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace korvane {

namespace {

constexpr qint64 HEADER_BYTES = 100;

std::atomic<bool> watching{false};
std::atomic<bool> damage_met{false};

void on_sqlite_log(void*, int code, const char*) {
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) damage_met.store(true);
}

bool wal_holds_data(const QString& path) {
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return wal.exists() && (!wal.isFile() || wal.size() > 0);
}

QByteArray marker_text(const FileStamp& s) {
    return QByteArray("size ") + QByteArray::number(s.size) + "\nmodified " + QByteArray::number(s.modified_ns) +
           "\nchanged " + QByteArray::number(s.changed_ns) + "\nid " + QByteArray::number(s.file_id) +
           "\nheader " + s.header.toHex() + "\n";
}

}  // namespace

std::optional<FileStamp> stamp_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink()) return std::nullopt;
    FileStamp stamp;
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.file_id = static_cast<std::uint64_t>(st.st_ino);
#else
    stamp.size = info.size();
    stamp.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    stamp.header = file.read(HEADER_BYTES);
    return stamp;
}

QString clean_close_marker_path(const QString& path) { return path + QStringLiteral("-closed"); }

bool record_clean_close(const QString& path) {
    const QString marker = clean_close_marker_path(path);
    const std::optional<FileStamp> stamp = wal_holds_data(path) ? std::nullopt : stamp_of(path);
    if (!stamp) {
        QFile::remove(marker);
        return false;
    }
    QSaveFile out(marker);
    if (!out.open(QIODevice::WriteOnly) || out.write(marker_text(*stamp)) < 0 || !out.commit()) {
        QFile::remove(marker);
        return false;
    }
    return true;
}

bool take_clean_close(const QString& path) {
    const QString marker = clean_close_marker_path(path);
    QFile in(marker);
    if (!QFileInfo(marker).isFile()) return false;
    QByteArray recorded;
    if (in.open(QIODevice::ReadOnly)) recorded = in.read(4096);
    in.close();
    const bool removed = QFile::remove(marker);
    // A record that cannot be taken away would outlive a crash of this run.
    if (!removed || recorded.isEmpty() || wal_holds_data(path)) return false;
    const std::optional<FileStamp> now = stamp_of(path);
    return now && marker_text(*now) == recorded;
}

bool watch_for_damage() {
    if (watching.load()) return true;
    if (sqlite3_config(SQLITE_CONFIG_LOG, &on_sqlite_log, nullptr) != SQLITE_OK) return false;
    watching.store(true);
    return true;
}

bool watched_without_damage() { return watching.load() && !damage_met.load(); }

}  // namespace korvane
