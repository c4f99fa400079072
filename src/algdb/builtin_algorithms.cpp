#include "algdb/builtin_algorithms.h"

#include <QFile>

#include <string>

// Resources of a static library are linked in only when something names them.
static void init_builtin_algorithm_resource() { Q_INIT_RESOURCE(builtin_algorithms); }

namespace korvane {

namespace {

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return parts;
}

}  // namespace

std::vector<AlgCollectionRecord> parse_builtin_algorithms(std::string_view text) {
    std::vector<AlgCollectionRecord> records;
    AlgCollectionRecord list;
    bool in_list = false;
    std::int64_t order = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> parts = split_tabs(line);
        if (parts.size() == 4 && parts[0] == "@") {
            list = AlgCollectionRecord{};
            list.cube_size = parts[1];
            list.method = parts[2];
            list.category = parts[3];
            in_list = true;
            order = 0;
            continue;
        }
        if (!in_list || parts.size() != 3 || parts[0].empty()) continue;
        AlgCollectionRecord r = list;
        r.name = parts[0];
        r.moves = parts[1];
        r.note = parts[2];
        r.sort_order = ++order;
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<AlgCollectionRecord> builtin_algorithms() {
    init_builtin_algorithm_resource();
    QFile file(QStringLiteral(":/algdb/builtin_algorithms.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return parse_builtin_algorithms(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace korvane
