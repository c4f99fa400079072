// Storage-internal: binding and reading the optional and blob values of the
// replay file's rows, shared by its stores.
#pragma once

#include "core/codes.h"

#include <QByteArray>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline void bind_optional(SQLite::Statement& q, int index, const std::optional<std::string>& value) {
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

inline void bind_optional(SQLite::Statement& q, int index, std::optional<std::int64_t> value) {
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

inline void bind_blob(SQLite::Statement& q, int index, const QByteArray& bytes) {
    q.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
}

inline std::optional<std::string> optional_text(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getString();
}

inline std::string text_or_empty(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

inline CubeSizeCode size_or_3(const SQLite::Column& c) { return c.isNull() ? 3 : c.getInt(); }

inline QByteArray blob_of(const SQLite::Column& c) {
    if (c.isNull()) return {};
    return QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes());
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A stored text without its leading and trailing blanks.
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace korvane
