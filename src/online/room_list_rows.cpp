#include "online/room_list_rows.h"

#include "core/translation_manager.h"
#include "online/visible_server_text.h"

#include <iterator>

namespace korvane {

QString room_cube_size_text(int cube_size) {
    switch (cube_size) {
    case -1: return QStringLiteral("SQ-1");
    case -2: return QStringLiteral("Skewb");
    case -3: return QStringLiteral("Pyra");
    default: return QStringLiteral("%1x%1").arg(cube_size);
    }
}

QString room_state_text(int state) {
    static constexpr const char* keys[] = {"online_room_waiting", "online_room_countdown", "online_room_inspection",
                                           "online_room_solving", "online_room_result"};
    if (state < 0 || state >= static_cast<int>(std::size(keys))) return QStringLiteral("?");
    return korvane::tr(keys[state]);
}

std::array<QString, 6> room_row_cells(const RoomListEntry& room) {
    const QString name = visible_server_text(room.room_name);
    return {
        room.has_password ? QString::fromUtf8("🔒 ") + name : name,
        visible_server_text(room.comment),
        room_cube_size_text(room.cube_size),
        QStringLiteral("%1/%2").arg(room.player_count).arg(room.max_players),
        QString::fromUtf8(room.allow_spectators ? "✅" : "❌"),
        room_state_text(room.state),
    };
}

}  // namespace korvane
