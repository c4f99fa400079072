#include "protocol/online_packet.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/json_line.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cmath>

namespace korvane {

namespace {

using nlohmann::ordered_json;

const char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one per maximal
// ill-formed subpart (the Unicode recommendation, also what Python's "replace" does).
std::string repair_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            out += REPLACEMENT_CHARACTER;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < needed && j < in.size() && byte(j) >= lo && byte(j) <= hi) {
            lo = 0x80;
            hi = 0xBF;
            ++j;
            ++got;
        }
        if (got == needed) {
            out.append(in.substr(i, j - i));
        } else {
            out += REPLACEMENT_CHARACTER;
        }
        i = j;
    }
    return out;
}

bool is_space_code_point(char32_t c) {
    // What Python's str.strip() removes: ASCII white space, the separators 0x1C-0x1F
    // and the Unicode spaces.
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point of valid UTF-8 starting at text[i]; sets len to its byte count.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) {
        len = 1;
        return lead;
    }
    if (lead < 0xE0) {
        len = 2;
        return (char32_t(lead & 0x1F) << 6) | (b(i + 1) & 0x3F);
    }
    if (lead < 0xF0) {
        len = 3;
        return (char32_t(lead & 0x0F) << 12) | (char32_t(b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    }
    len = 4;
    return (char32_t(lead & 0x07) << 18) | (char32_t(b(i + 1) & 0x3F) << 12) |
           (char32_t(b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

// Trims white space from both ends of valid UTF-8.
std::string_view strip(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 1;
        if (!is_space_code_point(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 1;
        if (!is_space_code_point(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

ordered_json text_or_null(const std::optional<std::string>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

std::string OnlinePacket::build(std::string_view msg_type,
                                const std::optional<ordered_json>& payload,
                                const std::optional<std::string>& room_id) {
    ordered_json envelope = ordered_json::object();
    envelope["type"] = std::string(msg_type);
    envelope["room_id"] = text_or_null(room_id);
    envelope["payload"] = payload && payload->is_object() ? *payload : ordered_json::object();
    std::string bytes = json_line(envelope, JsonText::UTF8);
    bytes += ONLINE_PACKET_DELIMITER;
    return bytes;
}

bool OnlinePacket::within_shape(std::string_view line, int max_nesting, std::size_t max_values) {
    // Every value but a container's first is preceded by a comma, and every container
    // opens with a bracket, so brackets plus commas plus one bound the count of values.
    int depth = 0;
    std::size_t values = 1;
    bool in_string = false;
    bool escaped = false;
    for (const char c : line) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting || ++values > max_values) return false;
        } else if (c == ',') {
            if (++values > max_values) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<ReceivedPacket> OnlinePacket::parse(std::string_view line, std::size_t max_values) {
    // Checked on the raw bytes, before the copy: repairing UTF-8 never adds or removes an
    // ASCII byte, so quotes, brackets and commas stand where they stood.
    if (!within_shape(line, MAX_NESTING, max_values)) return std::nullopt;
    const std::string repaired = repair_utf8(line);
    const std::string_view text = strip(repaired);
    if (text.empty()) return std::nullopt;
    // parse() with exceptions off still throws for some allocation failures; keep the
    // promise that a bad line is only dropped.
    try {
        OnlinePayload value = OnlinePayload::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded() || !value.is_object()) return std::nullopt;
        const auto type = value.find("type");
        if (type == value.end() || !type->is_string()) return std::nullopt;
        ReceivedPacket packet;
        packet.type = type->get<std::string>();
        const auto room = value.find("room_id");
        if (room != value.end() && room->is_string()) packet.room_id = room->get<std::string>();
        const auto payload = value.find("payload");
        if (payload != value.end()) {
            if (!payload->is_object()) return std::nullopt;
            packet.payload = std::move(*payload);
        }
        return packet;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string OnlinePacket::_hash_password(std::string_view password) {
    if (password.empty()) return {};
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(password.data(), static_cast<qsizetype>(password.size())),
        QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

std::string OnlinePacket::build_login(const std::string& player_name, const std::string& user_id,
                                      const std::string& password, bool stealth,
                                      const std::string& server_password) {
    ordered_json p = ordered_json::object();
    p["player_name"] = player_name;
    p["user_id"] = user_id.empty() ? player_name : user_id;
    p["password"] = _hash_password(password);
    p["password_hashed"] = true;
    p["stealth"] = stealth;
    p["protocol_version"] = ONLINE_PROTOCOL_VERSION;
    p["app_version"] = VERSION;
    if (!server_password.empty()) p["server_password"] = server_password;
    return build(OnlineMsgType::LOGIN, p);
}

std::string OnlinePacket::build_register(const std::string& user_id, const std::string& password,
                                         const std::string& display_name) {
    ordered_json p = ordered_json::object();
    p["user_id"] = user_id;
    p["password"] = _hash_password(password);
    p["password_hashed"] = true;
    p["display_name"] = display_name.empty() ? user_id : display_name;
    p["protocol_version"] = ONLINE_PROTOCOL_VERSION;
    p["app_version"] = VERSION;
    return build(OnlineMsgType::REGISTER, p);
}

std::string OnlinePacket::build_update_profile(const std::string& display_name) {
    return build(OnlineMsgType::UPDATE_PROFILE, ordered_json{{"display_name", display_name}});
}

std::string OnlinePacket::build_stealth_toggle(bool stealth) {
    return build(OnlineMsgType::STEALTH_TOGGLE, ordered_json{{"stealth", stealth}});
}

std::string OnlinePacket::build_friend_add(const std::string& friend_user_id) {
    return build(OnlineMsgType::FRIEND_ADD, ordered_json{{"friend_user_id", friend_user_id}});
}

std::string OnlinePacket::build_friend_remove(const std::string& friend_user_id) {
    return build(OnlineMsgType::FRIEND_REMOVE, ordered_json{{"friend_user_id", friend_user_id}});
}

std::string OnlinePacket::build_change_password(const std::string& old_password,
                                                const std::string& new_password) {
    ordered_json p = ordered_json::object();
    p["old_password"] = _hash_password(old_password);
    p["new_password"] = _hash_password(new_password);
    p["password_hashed"] = true;
    return build(OnlineMsgType::CHANGE_PASSWORD, p);
}

std::string OnlinePacket::build_delete_account(const std::string& password) {
    ordered_json p = ordered_json::object();
    p["password"] = _hash_password(password);
    p["password_hashed"] = true;
    return build(OnlineMsgType::DELETE_ACCOUNT, p);
}

std::string OnlinePacket::build_chat(const std::string& channel, const std::string& message,
                                     const std::optional<std::string>& player_name,
                                     const std::optional<std::string>& target, const Clock& clock) {
    ordered_json p = ordered_json::object();
    p["channel"] = channel;
    p["message"] = message;
    p["player_name"] = text_or_null(player_name);
    p["timestamp"] = static_cast<std::int64_t>(std::llround(clock.wall_seconds() * 1000.0));
    if (target && !target->empty()) p["target"] = *target;
    return build(OnlineMsgType::CHAT, p);
}

std::string OnlinePacket::build_room_create(const std::string& room_name,
                                            const std::optional<std::string>& password,
                                            int max_players, int cube_size,
                                            const std::string& comment, bool allow_spectators) {
    ordered_json p = ordered_json::object();
    p["room_name"] = room_name;
    p["password"] = text_or_null(password);
    p["max_players"] = max_players;
    p["cube_size"] = cube_size;
    p["comment"] = comment;
    p["allow_spectators"] = allow_spectators;
    return build(OnlineMsgType::ROOM_CREATE, p);
}

std::string OnlinePacket::build_room_join(const std::string& room_id,
                                          const std::optional<std::string>& password,
                                          PlayerRole role) {
    ordered_json p = ordered_json::object();
    p["password"] = text_or_null(password);
    p["role"] = static_cast<int>(role);
    return build(OnlineMsgType::ROOM_JOIN, p, room_id);
}

std::string OnlinePacket::build_move(const std::string& move_notation, std::int64_t timestamp_ms,
                                     const std::string& room_id,
                                     std::int64_t solve_start_timestamp_ms) {
    ordered_json p = ordered_json::object();
    p["action"] = move_notation;
    p["timestamp"] = timestamp_ms;
    if (solve_start_timestamp_ms > 0) p["solve_start_timestamp"] = solve_start_timestamp_ms;
    return build(OnlineMsgType::MOVE, p, room_id);
}

std::string OnlinePacket::build_ready(const std::string& room_id, bool is_ready) {
    return build(is_ready ? OnlineMsgType::READY : OnlineMsgType::UNREADY, std::nullopt, room_id);
}

}  // namespace korvane
