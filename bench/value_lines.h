#pragma once

// The "name: value unit" lines that a bench prints, read back from a measuring child's output.

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

namespace korvane::bench {

struct ValueLine {
    std::string name;
    double value = 0;
    std::string unit;
};

// The lines of `output` in their order; any other line is skipped.
inline std::vector<ValueLine> value_lines(const QByteArray& output) {
    std::vector<ValueLine> lines;
    for (const QByteArray& raw : output.split('\n')) {
        const QList<QByteArray> parts = raw.split(':');
        if (parts.size() != 2) continue;
        const QList<QByteArray> value_unit = parts[1].trimmed().split(' ');
        lines.push_back({parts[0].toStdString(), value_unit.value(0).toDouble(), value_unit.value(1).toStdString()});
    }
    return lines;
}

}  // namespace korvane::bench
