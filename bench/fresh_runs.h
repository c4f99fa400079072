#pragma once

// For benches that measure in new processes: the file dropped from the page cache before each,
// and the "name: value unit" lines a measuring child prints, read back and kept at their best.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::bench {

// Drops the file's pages from the page cache, so that the next process reads it from the disk.
// A child process does it: closing a descriptor of the file in this process would also
// release the locks that its SQLite connections hold on the file (POSIX record locks belong
// to the process, not the descriptor), and the next process would take the file for unused
// by anyone, check it in and delete its log under this process's open connections.
inline void drop_from_page_cache(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(name.constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
        ::_exit(0);
    }
    if (pid > 0) ::waitpid(pid, nullptr, 0);
}

struct ValueLine {
    std::string name;
    double value = 0;
    std::string unit;
};

// The lines of `output` in their order; any other line (the program's own console lines
// among them) is skipped.
inline std::vector<ValueLine> value_lines(const QByteArray& output) {
    std::vector<ValueLine> lines;
    for (const QByteArray& raw : output.split('\n')) {
        const QList<QByteArray> parts = raw.split(':');
        if (parts.size() != 2 || parts[0].isEmpty()) continue;
        const bool is_name = std::all_of(parts[0].begin(), parts[0].end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
        const QList<QByteArray> value_unit = parts[1].trimmed().split(' ');
        bool is_number = false;
        const double value = value_unit.value(0).toDouble(&is_number);
        if (!is_name || !is_number || value_unit.size() > 2) continue;
        lines.push_back({parts[0].toStdString(), value, value_unit.value(1).toStdString()});
    }
    return lines;
}

// Drops the file at `path` and its log files from the page cache, runs this bench again
// with `arguments` and hands each value line the child printed to `each`. False, with a
// line, when the child failed.
template <class Each>
bool run_fresh_child(const QString& path, const QStringList& arguments, Each each) {
    for (const char* suffix : {"", "-wal", "-shm"}) drop_from_page_cache(path + QLatin1String(suffix));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::printf("fresh child failed: %s\n", child.readAllStandardError().constData());
        return false;
    }
    for (const ValueLine& l : value_lines(child.readAllStandardOutput())) each(l);
    return true;
}

// The least value of each name over several runs, and the names in the order first seen.
struct BestValues {
    std::map<std::string, double> best;
    std::map<std::string, std::string> units;
    std::vector<std::string> order;

    void add(const ValueLine& l) {
        const auto [at, first] = best.try_emplace(l.name, l.value);
        if (first) {
            order.push_back(l.name);
            units[l.name] = l.unit;
        } else if (l.value < at->second) {
            at->second = l.value;
        }
    }
};

}  // namespace korvane::bench
