#pragma once

#include <QString>

#include <optional>

namespace korvane {

// Why the battle server would refuse a new room, checked before the request leaves so
// that the dialog can say so while its fields are still there.
enum class RoomCreateError {
    NAME_TOO_LONG,
    NAME_HIDDEN_CHARACTER,
    COMMENT_TOO_LONG,
    COMMENT_HIDDEN_CHARACTER,
    PASSWORD_TOO_LONG,
};

// The room name and comment as they will be sent (trimmed, the name's default already
// applied) and the password as typed.
std::optional<RoomCreateError> check_room_create(const QString& room_name, const QString& comment,
                                                 const QString& password);

// Characters as the server counts them: code points, a character beyond the BMP once.
int code_point_count(const QString& text);

// The reason shown in the dialog, in the current language.
QString room_create_error_text(RoomCreateError error, const QString& room_name, const QString& comment);

}  // namespace korvane
