// What a node of the algorithm tree stands for. Each node keeps it as a map
// under Qt::UserRole of column 0, so a click needs nothing but the node.
#pragma once

#include <QString>
#include <QVariantMap>

namespace korvane {

struct AlgTreeNodeData {
    // Node types, the values of "type".
    static constexpr const char* TOP_PAGE = "top_page";
    static constexpr const char* CUBE_SIZE = "cube_size";
    static constexpr const char* METHOD = "method";
    static constexpr const char* CATEGORY = "category";
    static constexpr const char* PATTERN = "pattern";

    QString type{};
    QString size{};      // the AlgSizeKey, on every node but the top page
    QString method{};    // on method, category and pattern nodes
    QString category{};  // on category and pattern nodes
    QString pattern{};   // the case name, on pattern nodes

    // The map with "type" and the keys its type carries, and no others.
    QVariantMap to_map() const;
    // Reads a node's map; keys that are missing read as empty texts.
    static AlgTreeNodeData from_map(const QVariantMap& map);

    friend bool operator==(const AlgTreeNodeData&, const AlgTreeNodeData&) = default;
};

}  // namespace korvane
