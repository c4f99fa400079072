#include "online/room_create_rules.h"

#include "core/online_constants.h"
#include "core/translation_manager.h"
#include "storage/account_names.h"

#include <QList>

namespace korvane {

namespace {

// The server's rule for texts that every lobby's room list shows: no control character
// (a tab or a line break pasted in), nothing invisible that moves or hides text.
bool has_hidden(const QString& text) { return has_hidden_text_characters(text.toStdString()); }

QString with_counts(std::string_view key, int max, int count) {
    return korvane::tr(key)
        .replace(QStringLiteral("{max}"), QString::number(max))
        .replace(QStringLiteral("{count}"), QString::number(count));
}

}  // namespace

int code_point_count(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

std::optional<RoomCreateError> check_room_create(const QString& room_name, const QString& comment,
                                                 const QString& password) {
    if (code_point_count(room_name) > ONLINE_MAX_ROOM_NAME_CHARS) return RoomCreateError::NAME_TOO_LONG;
    if (has_hidden(room_name)) return RoomCreateError::NAME_HIDDEN_CHARACTER;
    if (code_point_count(comment) > ONLINE_MAX_ROOM_COMMENT_CHARS) return RoomCreateError::COMMENT_TOO_LONG;
    if (has_hidden(comment)) return RoomCreateError::COMMENT_HIDDEN_CHARACTER;
    if (password.toUtf8().size() > ONLINE_MAX_ROOM_PASSWORD_BYTES) return RoomCreateError::PASSWORD_TOO_LONG;
    return std::nullopt;
}

QString room_create_error_text(RoomCreateError error, const QString& room_name, const QString& comment) {
    switch (error) {
    case RoomCreateError::NAME_TOO_LONG:
        return with_counts("online_room_name_too_long", ONLINE_MAX_ROOM_NAME_CHARS, code_point_count(room_name));
    case RoomCreateError::NAME_HIDDEN_CHARACTER:
        return korvane::tr("server_refusal_hidden_in_room_name");
    case RoomCreateError::COMMENT_TOO_LONG:
        return with_counts("online_room_comment_too_long", ONLINE_MAX_ROOM_COMMENT_CHARS, code_point_count(comment));
    case RoomCreateError::COMMENT_HIDDEN_CHARACTER:
        return korvane::tr("server_refusal_hidden_in_comment");
    case RoomCreateError::PASSWORD_TOO_LONG:
        return with_counts("online_room_password_too_long", ONLINE_MAX_ROOM_PASSWORD_BYTES, 0);
    }
    return {};
}

}  // namespace korvane
