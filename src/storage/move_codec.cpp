#include "storage/move_codec.h"

#include "core/db_error.h"
#include "storage/gzip.h"

#include <QString>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace korvane {

namespace {

constexpr const char* MOVE_BASES[30] = {"R",   "L",   "U",   "D",   "F",   "B",   "r",   "l",
                                        "u",   "d",   "f",   "b",   "M",   "E",   "S",   "x",
                                        "y",   "z",   "Rw",  "Lw",  "Uw",  "Dw",  "Fw",  "Bw",
                                        "3Rw", "3Lw", "3Uw", "3Dw", "3Fw", "3Bw"};
constexpr const char* MOVE_SUFFIXES[3] = {"", "'", "2"};

bool is_valid_utf8(const char* data, std::size_t size) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    return !decoder.hasError();
}

std::string utf8_with_replacements(const char* data, std::size_t size) {
    return QString::fromUtf8(data, static_cast<qsizetype>(size)).toStdString();
}

std::int32_t read_le32(const unsigned char* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

std::string move_of_id(int id) {
    const std::string& text = move_id_reverse()[static_cast<std::size_t>(id)];
    return text.empty() ? std::string("R") : text;
}

std::optional<std::vector<ReplayMove>> read_current_layout(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t n = static_cast<std::size_t>(bytes.size());
    std::vector<ReplayMove> moves;
    std::size_t pos = 0;
    while (pos < n) {
        if (p[pos] == MOVE_TEXT_MARKER) {
            if (pos + 1 >= n) break;  // a lone marker ends the list
            const std::size_t len = p[pos + 1];
            if (pos + 2 + len + 4 > n) return std::nullopt;
            const char* text = reinterpret_cast<const char*>(p + pos + 2);
            if (!is_valid_utf8(text, len)) return std::nullopt;
            moves.push_back({std::string(text, len), read_le32(p + pos + 2 + len)});
            pos += 2 + len + 4;
        } else {
            if (pos + 5 > n) return std::nullopt;
            moves.push_back({move_of_id(p[pos]), read_le32(p + pos + 1)});
            pos += 5;
        }
    }
    return moves;
}

std::vector<ReplayMove> read_old_layout(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t n = static_cast<std::size_t>(bytes.size());
    std::vector<ReplayMove> moves;
    std::int64_t time = 0;
    std::size_t pos = 0;
    while (pos < n) {
        if (p[pos] == MOVE_TEXT_MARKER) {
            if (pos + 1 >= n) break;
            const std::size_t len = p[pos + 1];
            if (pos + 2 + len + 2 > n) break;
            const char* text = reinterpret_cast<const char*>(p + pos + 2);
            time += (p[pos + 2 + len] << 8) | p[pos + 3 + len];
            moves.push_back({utf8_with_replacements(text, len), time});
            pos += 2 + len + 2;
        } else {
            if (pos + 3 > n) break;
            time += (p[pos + 1] << 8) | p[pos + 2];
            moves.push_back({move_of_id(p[pos]), time});
            pos += 3;
        }
    }
    return moves;
}

std::int64_t json_time(const nlohmann::json& value) {
    if (value.is_number_integer() || value.is_boolean()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                throw DbError("move time out of range");
            return static_cast<std::int64_t>(u);
        }
        return value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) throw DbError("move time out of range");
        return static_cast<std::int64_t>(d);
    }
    return 0;  // null or anything else
}

std::string json_move(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

}  // namespace

const std::map<std::string, int, std::less<>>& move_id_map() {
    static const auto map = [] {
        std::map<std::string, int, std::less<>> m;
        for (int base = 0; base < 30; ++base)
            for (int s = 0; s < 3; ++s) m.emplace(std::string(MOVE_BASES[base]) + MOVE_SUFFIXES[s], 3 * base + s + 1);
        return m;
    }();
    return map;
}

const std::array<std::string, 256>& move_id_reverse() {
    static const auto reverse = [] {
        std::array<std::string, 256> r;
        for (const auto& [text, id] : move_id_map()) r[static_cast<std::size_t>(id)] = text;
        return r;
    }();
    return reverse;
}

std::string truncate_utf8(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    std::size_t cut = max_bytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

QByteArray encode_move_records(const std::vector<ReplayMove>& moves) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(moves.size() * 5));
    for (const ReplayMove& m : moves) {
        if (m.time < std::numeric_limits<std::int32_t>::min() || m.time > std::numeric_limits<std::int32_t>::max())
            throw DbError("move time out of the 32-bit range: " + std::to_string(m.time));
        const auto it = move_id_map().find(m.move);
        if (it != move_id_map().end()) {
            out.append(static_cast<char>(it->second));
        } else {
            const std::string text = truncate_utf8(m.move, MOVE_TEXT_MAX_BYTES);
            out.append(static_cast<char>(MOVE_TEXT_MARKER));
            out.append(static_cast<char>(text.size()));
            out.append(text.data(), static_cast<qsizetype>(text.size()));
        }
        const auto t = static_cast<std::uint32_t>(static_cast<std::int32_t>(m.time));
        for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((t >> shift) & 0xFF));
    }
    return out;
}

QByteArray encode_moves(const std::vector<ReplayMove>& moves) {
    if (moves.empty()) return QByteArray();
    return gzip_compress(encode_move_records(moves), 9);
}

std::vector<ReplayMove> moves_from_json(const nlohmann::json& moves) {
    std::vector<ReplayMove> out;
    if (!moves.is_array()) throw DbError("a move list must be a JSON list");
    for (const auto& entry : moves) {
        if (entry.is_object()) {
            const auto m = entry.find("move");
            const auto t = entry.find("time");
            out.push_back({m == entry.end() ? std::string() : json_move(*m), t == entry.end() ? 0 : json_time(*t)});
        } else if (entry.is_array()) {
            out.push_back({entry.size() > 0 ? json_move(entry[0]) : std::string(),
                           entry.size() > 1 ? json_time(entry[1]) : 0});
        }
    }
    return out;
}

QByteArray encode_moves(const nlohmann::json& moves) { return encode_moves(moves_from_json(moves)); }

nlohmann::json moves_to_json(const std::vector<ReplayMove>& moves) {
    nlohmann::json list = nlohmann::json::array();
    for (const ReplayMove& m : moves) {
        list.push_back({{"move", m.move}, {"time", m.time}});
    }
    return list;
}

std::vector<ReplayMove> decode_move_records(const QByteArray& records) {
    if (auto current = read_current_layout(records); current && !current->empty()) return std::move(*current);
    return read_old_layout(records);
}

std::vector<ReplayMove> decode_moves(const QByteArray& stored) {
    if (stored.isEmpty()) return {};
    const auto records = gzip_decompress(stored);
    if (!records) return {};
    return decode_move_records(*records);
}

}  // namespace korvane
