/*
 * Computes row positions, sort orders and display texts from the values passed in, and keeps no
 * state between calls. A table row leads through shown_indexes to a position in the category.
 * Reordering has two routes: sort_orders_distinct tells whether exchanging two numbers is enough,
 * and renumbered_with_swap gives the new numbers when it is not.
 */
#include "algdb/alg_list_editing.h"

#include <QChar>

#include <algorithm>
#include <set>

namespace korvane::alg_edit {

std::vector<std::size_t> shown_indexes(const std::vector<AlgRecord>& category, const std::string& pattern) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < category.size(); ++i)
        if (pattern.empty() || category[i].name == pattern) out.push_back(i);
    return out;
}

std::optional<int> neighbour_row(int row, int row_count, int step) {
    const int other = row + step;
    // A step of 0 gives nothing too. With 3 rows, row 2 and step +1 make other 3, which is
    // refused.
    if (row < 0 || row >= row_count || other < 0 || other >= row_count || other == row) return std::nullopt;
    return other;
}

bool sort_orders_distinct(const std::vector<AlgRecord>& category) {
    std::set<std::int64_t> seen;
    // A missing number fails the test just as a repeated one does; an empty category passes.
    for (const AlgRecord& r : category)
        if (!r.sort_order || !seen.insert(*r.sort_order).second) return false;
    return true;
}

std::vector<SortOrderChange> renumbered_with_swap(const std::vector<AlgRecord>& category, std::int64_t id_a,
                                                  std::int64_t id_b) {
    const auto position_of = [&](std::int64_t id) {
        return std::find_if(category.begin(), category.end(), [id](const AlgRecord& r) { return r.id == id; });
    };
    const auto a = position_of(id_a), b = position_of(id_b);
    if (a == category.end() || b == category.end()) return {};
    // Only pointers change places, so the caller's records stay as they are.
    std::vector<const AlgRecord*> order;
    for (const AlgRecord& r : category) order.push_back(&r);
    std::swap(order[static_cast<std::size_t>(a - category.begin())],
              order[static_cast<std::size_t>(b - category.begin())]);
    std::vector<SortOrderChange> out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AlgRecord& r = *order[i];
        const auto number = static_cast<std::int64_t>(i + 1);
        // Ids 7, 8, 9 all numbered 1, with 7 and 8 swapped, stand as 8, 7, 9: id 8 keeps 1 and the
        // result is {7, 2}, {9, 3}. A missing sort order differs from any number, so it is filled
        // in.
        if (r.id && r.sort_order != number) out.push_back({*r.id, number});
    }
    return out;
}

QStringList collection_list(const std::vector<std::string>& stored, const QString& current) {
    QStringList out{QStringLiteral("default")};
    std::vector<std::string> names;
    for (const std::string& name : stored)
        if (name != "default") names.push_back(name);
    const std::string current_name = current.toStdString();
    if (!current.isEmpty() && current_name != "default" &&
        std::find(names.begin(), names.end(), current_name) == names.end()) {
        // The store gives its names in byte order; the current one goes where it would stand there.
        const auto at = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& name) { return current_name < name; });
        // With no greater name, at is the end and the current name goes last.
        names.insert(at, current_name);
    }
    for (const std::string& name : names) out << QString::fromStdString(name);
    return out;
}

QString export_file_name(const QString& collection) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(collection.size());
    for (const QChar c : collection) {
        // Each UTF-16 unit is tested alone. The halves of a surrogate pair have a category of
        // their own and pass unchanged. "a/b" gives "alg_collection_a_b.json".
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        name += (control || refused.contains(c)) ? QChar(u'_') : c;
    }
    return QStringLiteral("alg_collection_") + name + QStringLiteral(".json");
}

QStringList import_mode_items(const QString& source_name, const std::vector<std::string>& stored) {
    QStringList items{QStringLiteral("新規コレクション: ") + source_name};
    for (const std::string& name : stored) items << QStringLiteral("統合先: ") + QString::fromStdString(name);
    return items;
}

}  // namespace korvane::alg_edit
