#pragma once

#include "core/clock_fwd.h"
#include "core/online_constants.h"
#include "protocol/online_codes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A received payload: always a JSON object. Received objects are kept in a sorted map
// (nlohmann::json) rather than an insertion-ordered one, because the ordered map looks its
// keys up one by one and a hostile line with a few hundred thousand keys would take minutes.
using OnlinePayload = nlohmann::json;

// One packet as read from the server.
struct ReceivedPacket {
    std::string type;
    // The envelope's room id; nothing when it is null, missing or not a text.
    std::optional<std::string> room_id;
    OnlinePayload payload = OnlinePayload::object();
};

// Builder and reader of the battle protocol's packets: one JSON object per line,
// {"type": ..., "room_id": ..., "payload": {...}}, with ", " and ": " separators, raw
// UTF-8 and one newline byte at the end. Static operations only; safe on any thread.
//
// The account passwords leave the client as unsalted SHA-256 digests over plain TCP,
// because that is what the battle server expects. Packets that carry a digest or a
// password must never be logged.
class OnlinePacket {
public:
    OnlinePacket() = delete;

    // Nesting deeper than this makes a line no packet: copying or destroying a value
    // nested millions deep would overflow the stack.
    static constexpr int MAX_NESTING = 64;
    // The most values (objects, arrays, texts, numbers, ...) a line may hold when it is
    // read with this bound. A parsed value takes tens of bytes whatever its text, so a line of
    // a million empty objects would become hundreds of megabytes; the largest packet either
    // side makes (a room list of a full server, player settings of 16 KiB) holds well under
    // a tenth of this.
    static constexpr std::size_t MAX_VALUES = 128u * 1024u;

    // The bytes of one packet, newline included. An absent payload, or one that is not
    // an object, is written as {}; an absent room id as null. Keys keep their order.
    static std::string build(std::string_view msg_type,
                             const std::optional<nlohmann::ordered_json>& payload = std::nullopt,
                             const std::optional<std::string>& room_id = std::nullopt);

    // The packet of one received line, or nothing when the line is no packet: not JSON
    // after UTF-8 repair (each invalid sequence becomes U+FFFD) and trimming of white
    // space, not an object, without a text "type", with a "payload" that is present but
    // not an object, nested deeper than MAX_NESTING, or holding more than max_values
    // values (counted before the line is parsed). A missing payload reads as {}.
    // Never throws.
    static std::optional<ReceivedPacket> parse(std::string_view line,
                                               std::size_t max_values = std::numeric_limits<std::size_t>::max());
    // Whether the line's brackets outside texts nest at most max_nesting deep and it holds
    // at most max_values values; an upper bound, from one pass over the bytes.
    static bool within_shape(std::string_view line, int max_nesting, std::size_t max_values);

    // Lower-case hex SHA-256 of the password's UTF-8 bytes; the empty text for an empty
    // password.
    static std::string _hash_password(std::string_view password);

    // The builders of the client's messages; each returns build() of its type.
    static std::string build_login(const std::string& player_name, const std::string& user_id = {},
                                   const std::string& password = {}, bool stealth = false,
                                   const std::string& server_password = {});
    // An empty display name is sent as the user id.
    static std::string build_register(const std::string& user_id, const std::string& password,
                                      const std::string& display_name);
    static std::string build_update_profile(const std::string& display_name);
    static std::string build_stealth_toggle(bool stealth);
    static std::string build_friend_add(const std::string& friend_user_id);
    static std::string build_friend_remove(const std::string& friend_user_id);
    static std::string build_change_password(const std::string& old_password,
                                             const std::string& new_password);
    static std::string build_delete_account(const std::string& password);
    // timestamp: the clock's wall time in whole epoch milliseconds. An absent player
    // name is written as null; target only when given and not empty.
    static std::string build_chat(const std::string& channel, const std::string& message,
                                  const std::optional<std::string>& player_name = std::nullopt,
                                  const std::optional<std::string>& target = std::nullopt,
                                  const Clock& clock = system_clock());
    // An absent password is written as null.
    static std::string build_room_create(const std::string& room_name,
                                         const std::optional<std::string>& password = std::nullopt,
                                         int max_players = ONLINE_MAX_ROOM_PLAYERS, int cube_size = 3,
                                         const std::string& comment = {},
                                         bool allow_spectators = true);
    static std::string build_room_join(const std::string& room_id,
                                       const std::optional<std::string>& password = std::nullopt,
                                       PlayerRole role = PlayerRole::PLAYER);
    // solve_start_timestamp only when solve_start_timestamp_ms is above 0.
    static std::string build_move(const std::string& move_notation, std::int64_t timestamp_ms,
                                  const std::string& room_id,
                                  std::int64_t solve_start_timestamp_ms = 0);
    // READY, or UNREADY when is_ready is false.
    static std::string build_ready(const std::string& room_id, bool is_ready = true);
};

}  // namespace korvane
