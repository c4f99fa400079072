/*
 * Creates a temporary folder, makes it the program's base folder, and reads and writes files in it
 * by relative path. A folder that cannot be created or a file that cannot be opened for writing
 * throws, while an unreadable file reads as empty bytes.
 */
#include "support/temp_dir.h"

#include "core/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace korvane::test {

TempDataDir::TempDataDir() : _path(_dir.path()) {
    if (!_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
    set_base_dir(_path);
}

QString TempDataDir::data_dir() const { return QDir(_path).filePath(QStringLiteral("data")); }

QString TempDataDir::file(const QString& name) const { return QDir(_path).filePath(name); }

void TempDataDir::write_file(const QString& relative, const QByteArray& bytes) const {
    const QString full = file(relative);
    // Opening a file does not create missing folders, so the parents come first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

QByteArray TempDataDir::read_file(const QString& relative) const {
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace korvane::test
