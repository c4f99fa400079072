#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace korvane::test {

// A temporary folder that stands in for the program's base folder; removed at the end.
// Constructing one points the data paths (DATA_DIR and the database files) inside it.
class TempDataDir {
public:
    TempDataDir();
    const QString& path() const { return _path; }
    QString data_dir() const;
    // Path of name inside the folder.
    QString file(const QString& name) const;
    // Writes bytes to a file below the folder (creating parent folders).
    void write_file(const QString& relative, const QByteArray& bytes) const;
    QByteArray read_file(const QString& relative) const;

private:
    QTemporaryDir _dir;
    QString _path;
};

}  // namespace korvane::test
