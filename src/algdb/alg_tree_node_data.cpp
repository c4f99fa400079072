#include "algdb/alg_tree_node_data.h"

namespace korvane {

namespace {

// How deep a node of each type sits: which of size, method, category and pattern it names.
int depth_of(const QString& type) {
    if (type == QLatin1String(AlgTreeNodeData::CUBE_SIZE)) return 1;
    if (type == QLatin1String(AlgTreeNodeData::METHOD)) return 2;
    if (type == QLatin1String(AlgTreeNodeData::CATEGORY)) return 3;
    if (type == QLatin1String(AlgTreeNodeData::PATTERN)) return 4;
    return 0;
}

}  // namespace

QVariantMap AlgTreeNodeData::to_map() const {
    QVariantMap map;
    map.insert(QStringLiteral("type"), type);
    const int depth = depth_of(type);
    if (depth >= 1) map.insert(QStringLiteral("size"), size);
    if (depth >= 2) map.insert(QStringLiteral("method"), method);
    if (depth >= 3) map.insert(QStringLiteral("category"), category);
    if (depth >= 4) map.insert(QStringLiteral("pattern"), pattern);
    return map;
}

AlgTreeNodeData AlgTreeNodeData::from_map(const QVariantMap& map) {
    AlgTreeNodeData data;
    data.type = map.value(QStringLiteral("type")).toString();
    data.size = map.value(QStringLiteral("size")).toString();
    data.method = map.value(QStringLiteral("method")).toString();
    data.category = map.value(QStringLiteral("category")).toString();
    data.pattern = map.value(QStringLiteral("pattern")).toString();
    return data;
}

}  // namespace korvane
