#include "storage/time_attack_store.h"

#include "core/console.h"
#include "core/json_line.h"
#include "storage/connection_pool.h"
#include "storage/log_name_text.h"
#include "storage/raw_statement.h"
#include "storage/schema_ladder.h"
#include "storage/sql_columns.h"
#include "storage/sql_error.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <map>
#include <optional>
#include <cmath>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace korvane {

namespace {

// A null date reads as 0, which has no text.
double date_of(const SQLite::Column& c) { return c.isNull() ? 0.0 : c.getDouble(); }

// Local date and time to the minute ("%Y-%m-%d %H:%M"); empty for a zero date.
// Written digit by digit: the session tree formats every log on each rebuild.
std::string local_minute_text(double date) {
    if (date == 0.0 || !std::isfinite(date)) return {};
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    const long long year = 1900LL + local.tm_year;
    if (year < 1000 || year > 9999) {
        char buffer[64];
        return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local));
    }
    char text[16];
    auto two = [&](int at, int v) {
        text[at] = static_cast<char>('0' + v / 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, static_cast<int>(year / 100));
    two(2, static_cast<int>(year % 100));
    text[4] = '-';
    two(5, local.tm_mon + 1);
    text[7] = '-';
    two(8, local.tm_mday);
    text[10] = ' ';
    two(11, local.tm_hour);
    text[13] = ':';
    two(14, local.tm_min);
    return std::string(text, 16);
}

// local_minute_text for many dates: the zone offset is looked up at both ends
// of the UTC hour a date falls in, and within an hour whose ends agree the text
// is the date moved by that offset, written without a zone look-up.
class MinuteTextWriter {
public:
    std::string text(double date) {
        if (date == 0.0 || !std::isfinite(date) || std::fabs(date) > 1e12) return local_minute_text(date);
        const std::int64_t seconds = static_cast<std::int64_t>(std::floor(date));
        const std::int64_t hour = seconds - ((seconds % 3600) + 3600) % 3600;
        if (!_known || hour != _hour) {
            _known = true;
            _hour = hour;
            const std::optional<long> first = offset_at(hour);
            const std::optional<long> last = offset_at(hour + 3599);
            _steady = first && last && *first == *last;
            if (_steady) _offset = *first;
        }
        if (!_steady) return local_minute_text(date);
        const std::int64_t local = seconds + _offset;
        const std::int64_t days = (local - ((local % 86400) + 86400) % 86400) / 86400;
        const std::int64_t of_day = local - days * 86400;
        // Civil date of a day count since 1970-01-01 (proleptic Gregorian).
        const std::int64_t z = days + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const std::int64_t doe = z - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        if (year < 1000 || year > 9999) return local_minute_text(date);
        char out[16];
        auto two = [&](int at, int v) {
            out[at] = static_cast<char>('0' + v / 10);
            out[at + 1] = static_cast<char>('0' + v % 10);
        };
        two(0, static_cast<int>(year / 100));
        two(2, static_cast<int>(year % 100));
        out[4] = '-';
        two(5, month);
        out[7] = '-';
        two(8, day);
        out[10] = ' ';
        two(11, static_cast<int>(of_day / 3600));
        out[13] = ':';
        two(14, static_cast<int>(of_day % 3600 / 60));
        return std::string(out, 16);
    }

private:
    static std::optional<long> offset_at(std::int64_t seconds) {
        const std::time_t at = static_cast<std::time_t>(seconds);
        std::tm local{};
        if (!localtime_r(&at, &local)) return std::nullopt;
        return local.tm_gmtoff;
    }

    std::int64_t _hour = 0;
    bool _known = false;
    bool _steady = false;
    long _offset = 0;
};

bool empty_or_null(const std::optional<std::string>& s) { return !s || s->empty(); }

// "[text]". Appended, not built with operator+: g++ 12 warns falsely on "[" + string.
std::string bracketed(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '[';
    out += text;
    out += ']';
    return out;
}

std::string log_display_name(const std::string& date_text, const std::string& time_text,
                             const std::optional<std::string>& cuber_name,
                             const std::optional<std::string>& competition) {
    if (empty_or_null(cuber_name) && empty_or_null(competition)) return bracketed(date_text) + " " + time_text;
    std::string name;
    for (const auto& part : {cuber_name, competition}) {
        if (!part) continue;
        const std::string cleaned = clean_log_name_part(*part);
        if (cleaned.empty()) continue;
        name += cleaned;
        name += " - ";
    }
    name += time_text;
    return name;
}

std::string splits_to_text(const std::vector<StageSplit>& splits) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StageSplit& s : splits) {
        nlohmann::ordered_json entry;
        entry["stage"] = s.stage;
        entry["time"] = s.time;
        list.push_back(std::move(entry));
    }
    return json_line(list, JsonText::ASCII);
}

std::int64_t split_time(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? static_cast<std::int64_t>(std::llround(d)) : 0;
    }
    return 0;
}

std::string split_stage(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// Stored splits, read leniently: older and imported logs may hold texts that
// are not JSON, and a replay must still load without them.
std::vector<StageSplit> splits_from_text(const std::string& text) {
    std::vector<StageSplit> out;
    if (trimmed(text).empty()) return out;
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        if (entry.is_object()) {
            const auto stage = entry.find("stage");
            const auto time = entry.find("time");
            out.push_back({stage == entry.end() ? std::string() : split_stage(*stage),
                           time == entry.end() ? 0 : split_time(*time)});
        } else if (entry.is_array()) {
            out.push_back({entry.size() > 0 ? split_stage(entry[0]) : std::string(),
                           entry.size() > 1 ? split_time(entry[1]) : 0});
        }
    }
    return out;
}

// One log row and its move list, inside the caller's transaction.
std::int64_t insert_log(SQLite::Database& db, std::int64_t session_id, double date, std::int64_t time_ms,
                        const std::string& scramble, int penalty, const std::vector<StageSplit>& splits,
                        const QByteArray& stored_moves, const std::string& source,
                        const std::optional<std::string>& cuber_name, const std::optional<std::string>& competition,
                        CubeSizeCode cube_size, const std::optional<std::string>& notation_mode) {
    SQLite::Statement insert(db,
                             "INSERT INTO ta_logs (session_id, date, time_ms, scramble, penalty, splits, cube_size, "
                             "source, cuber_name, competition, notation_mode) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, session_id);
    insert.bind(2, date);
    insert.bind(3, time_ms);
    insert.bind(4, scramble);
    insert.bind(5, penalty);
    insert.bind(6, splits_to_text(splits));
    insert.bind(7, cube_size);
    insert.bind(8, source);
    bind_optional(insert, 9, cuber_name);
    bind_optional(insert, 10, competition);
    bind_optional(insert, 11, notation_mode);
    insert.exec();
    const std::int64_t log_id = db.getLastInsertRowid();
    if (!stored_moves.isEmpty()) {
        SQLite::Statement data(db, "INSERT INTO ta_replay_data (log_id, moves_compressed) VALUES (?, ?)");
        data.bind(1, log_id);
        bind_blob(data, 2, stored_moves);
        data.exec();
    }
    return log_id;
}

// Logs that name a session which does not exist; a log without a session is kept.
constexpr const char* ORPHAN_LOG_IDS =
    "SELECT id FROM ta_logs WHERE session_id IS NOT NULL AND session_id NOT IN (SELECT id FROM ta_sessions)";

}  // namespace

TimeAttackStore::TimeAttackStore(ConnectionPool& connections, const SchemaFacts& facts)
    : _connections(connections), _facts(facts) {}

// ---- Sessions ----

std::vector<TimeAttackSessionRow> TimeAttackStore::get_ta_sessions_all() {
    return rethrow_as_db_error([&] {
        std::vector<TimeAttackSessionRow> out;
        SQLite::Statement q(_connections.get(), "SELECT id, name, parent_id FROM ta_sessions ORDER BY id");
        while (q.executeStep()) {
            TimeAttackSessionRow row;
            row.id = q.getColumn(0).getInt64();
            row.name = text_or_empty(q.getColumn(1));
            if (!q.getColumn(2).isNull()) row.parent_id = q.getColumn(2).getInt64();
            out.push_back(std::move(row));
        }
        return out;
    });
}

void TimeAttackStore::create_ta_session(const std::string& name, std::optional<std::int64_t> parent_id) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "INSERT INTO ta_sessions (name, parent_id) VALUES (?, ?)");
        q.bind(1, name);
        bind_optional(q, 2, parent_id);
        q.exec();
    });
}

void TimeAttackStore::rename_ta_session(std::int64_t session_id, const std::string& new_name) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "UPDATE ta_sessions SET name = ? WHERE id = ?");
        q.bind(1, new_name);
        q.bind(2, session_id);
        q.exec();
    });
}

void TimeAttackStore::move_ta_session(std::int64_t session_id, std::optional<std::int64_t> new_parent_id) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "UPDATE ta_sessions SET parent_id = ? WHERE id = ?");
        bind_optional(q, 1, new_parent_id);
        q.bind(2, session_id);
        q.exec();
    });
}

std::optional<std::int64_t> TimeAttackStore::get_session_by_name(const std::string& name,
                                                                 std::optional<std::int64_t> parent_id) {
    return rethrow_as_db_error([&]() -> std::optional<std::int64_t> {
        // "parent_id = NULL" matches nothing: roots need their own test.
        SQLite::Statement q(_connections.get(),
                            parent_id
                                ? "SELECT id FROM ta_sessions WHERE name = ? AND parent_id = ? ORDER BY id LIMIT 1"
                                : "SELECT id FROM ta_sessions WHERE name = ? AND parent_id IS NULL "
                                  "ORDER BY id LIMIT 1");
        q.bind(1, name);
        if (parent_id) q.bind(2, *parent_id);
        if (!q.executeStep()) return std::nullopt;
        return q.getColumn(0).getInt64();
    });
}

std::vector<std::int64_t> TimeAttackStore::get_child_session_ids(std::int64_t parent_id) {
    return rethrow_as_db_error([&] {
        std::vector<std::int64_t> out;
        SQLite::Statement q(_connections.get(), "SELECT id FROM ta_sessions WHERE parent_id = ? ORDER BY id");
        q.bind(1, parent_id);
        while (q.executeStep()) out.push_back(q.getColumn(0).getInt64());
        return out;
    });
}

std::vector<TimeAttackSplitsRow> TimeAttackStore::get_ta_log_splits(const std::vector<std::int64_t>& session_ids,
                                                                    CubeSizeCode cube_size) {
    return rethrow_as_db_error([&] {
        std::vector<std::pair<std::int64_t, TimeAttackSplitsRow>> rows;
        // In chunks, well below the bound-parameter limit of older SQLite builds.
        constexpr std::size_t CHUNK = 500;
        for (std::size_t first = 0; first < session_ids.size(); first += CHUNK) {
            const std::size_t count = std::min(CHUNK, session_ids.size() - first);
            // The ids come from the session index first and the rows are then read in
            // id order, so each table page is read once. Walking the index session by
            // session read the rows in date order, once across the table per session,
            // and the pages fell out of the cache between the sweeps.
            std::string sql =
                "SELECT id, splits, time_ms FROM ta_logs WHERE cube_size = ? AND id IN "
                "(SELECT id FROM ta_logs WHERE session_id IN (";
            for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ", ?";
            sql += "))";
            SQLite::Statement q(_connections.get(), sql);
            q.bind(1, cube_size);
            for (std::size_t i = 0; i < count; ++i) q.bind(static_cast<int>(i) + 2, session_ids[first + i]);
            while (q.executeStep()) {
                TimeAttackSplitsRow row;
                row.splits = text_or_empty(q.getColumn(1));
                row.time_ms = q.getColumn(2).isNull() ? 0 : q.getColumn(2).getInt64();
                rows.emplace_back(q.getColumn(0).getInt64(), std::move(row));
            }
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TimeAttackSplitsRow> out;
        out.reserve(rows.size());
        for (auto& [id, row] : rows) out.push_back(std::move(row));
        return out;
    });
}

std::int64_t TimeAttackStore::get_or_create_session(const std::string& name, std::optional<std::int64_t> parent_id) {
    if (auto id = get_session_by_name(name, parent_id)) return *id;
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Statement q(db, "INSERT INTO ta_sessions (name, parent_id) VALUES (?, ?)");
        q.bind(1, name);
        bind_optional(q, 2, parent_id);
        q.exec();
        return static_cast<std::int64_t>(db.getLastInsertRowid());
    });
}

// ---- Logs ----

std::int64_t TimeAttackStore::save_time_attack(std::int64_t session_id, double date, std::int64_t time_ms,
                                               const std::string& scramble, int penalty,
                                               const std::vector<StageSplit>& splits,
                                               const std::vector<ReplayMove>& moves, CubeSizeCode cube_size,
                                               const std::optional<std::string>& notation_mode) {
    return save_time_attack_extended(session_id, date, time_ms, scramble, penalty, splits, moves, "manual",
                                     bracketed(local_minute_text(date)), std::nullopt, cube_size, notation_mode);
}

std::int64_t TimeAttackStore::save_time_attack_extended(
    std::int64_t session_id, double date, std::int64_t time_ms, const std::string& scramble, int penalty,
    const std::vector<StageSplit>& splits, const std::vector<ReplayMove>& moves, const std::string& source,
    const std::optional<std::string>& cuber_name, const std::optional<std::string>& competition, CubeSizeCode cube_size,
    const std::optional<std::string>& notation_mode) {
    // Encoded first: a time that does not fit fails before anything is written.
    const QByteArray stored_moves = encode_moves(moves);
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        // The log and its move list are stored together or not at all.
        SQLite::Transaction tx(db);
        const std::int64_t log_id = insert_log(db, session_id, date, time_ms, scramble, penalty, splits, stored_moves,
                                               source, cuber_name, competition, cube_size, notation_mode);
        tx.commit();
        return log_id;
    });
}

std::vector<std::optional<std::int64_t>> TimeAttackStore::import_ta_logs(const std::vector<TimeAttackImportRow>& rows) {
    // Every move list is encoded before the transaction opens: a time that does not
    // fit fails the whole import before anything is written.
    std::vector<QByteArray> stored_moves;
    stored_moves.reserve(rows.size());
    for (const TimeAttackImportRow& row : rows) stored_moves.push_back(encode_moves(row.moves));
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        std::vector<std::optional<std::int64_t>> ids;
        ids.reserve(rows.size());
        // Sessions found or created by this import, by (parent, name): a file names
        // the same folders over and over.
        std::map<std::pair<std::optional<std::int64_t>, std::string>, std::int64_t> known;
        SQLite::Statement duplicate(db,
                                    "SELECT EXISTS (SELECT 1 FROM ta_logs WHERE scramble = ? AND time_ms = ? "
                                    "AND session_id IN (SELECT id FROM ta_sessions))");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TimeAttackImportRow& row = rows[i];
            std::int64_t session_id = row.session_id;
            if (!row.session_names.empty()) {
                std::optional<std::int64_t> parent;
                for (const std::string& name : row.session_names) {
                    const auto key = std::make_pair(parent, name);
                    const auto found = known.find(key);
                    std::int64_t id = 0;
                    if (found != known.end()) {
                        id = found->second;
                    } else {
                        id = get_or_create_session(name, parent);
                        known.emplace(key, id);
                    }
                    parent = id;
                }
                session_id = *parent;
            }
            duplicate.reset();
            duplicate.bind(1, row.scramble);
            duplicate.bind(2, row.time_ms);
            if (duplicate.executeStep() && duplicate.getColumn(0).getInt() != 0) {
                ids.emplace_back(std::nullopt);
                continue;
            }
            ids.emplace_back(insert_log(db, session_id, row.date, row.time_ms, row.scramble, 0, row.splits,
                                        stored_moves[i], row.source, row.cuber_name, row.competition, row.cube_size,
                                        row.notation_mode));
        }
        tx.commit();
        return ids;
    });
}

std::vector<TimeAttackLogRow> TimeAttackStore::get_ta_logs_in_session(std::int64_t session_id) {
    return rethrow_as_db_error([&] {
        std::vector<TimeAttackLogRow> out;
        SQLite::Statement q(_connections.get(),
                            "SELECT id, date, time_ms, scramble FROM ta_logs WHERE session_id = ? "
                            "ORDER BY date DESC, id DESC");
        q.bind(1, session_id);
        while (q.executeStep()) {
            TimeAttackLogRow row;
            row.id = q.getColumn(0).getInt64();
            row.date_str = local_minute_text(date_of(q.getColumn(1)));
            row.time_str = log_seconds_text(q.getColumn(2).getInt64());
            row.scramble = text_or_empty(q.getColumn(3));
            out.push_back(std::move(row));
        }
        return out;
    });
}

std::vector<TimeAttackLogRow> TimeAttackStore::get_ta_logs_in_session_extended(std::int64_t session_id) {
    if (!_facts.log_name_columns) return get_ta_logs_in_session(session_id);
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        std::vector<TimeAttackLogRow> out;
        {
            // Sized up front: regrowing a vector of these rows costs more than the count.
            SQLite::Statement count(db, "SELECT COUNT(*) FROM ta_logs WHERE session_id = ?");
            count.bind(1, session_id);
            if (count.executeStep()) out.reserve(static_cast<std::size_t>(count.getColumn(0).getInt64()));
        }
        SQLite::Statement q(db,
                            "SELECT id, date, time_ms, scramble, cuber_name, competition, cube_size FROM ta_logs "
                            "WHERE session_id = ? ORDER BY date DESC, id DESC");
        q.bind(1, session_id);
        while (q.executeStep()) {
            TimeAttackLogRow& row = out.emplace_back();
            row.id = q.getColumn(0).getInt64();
            row.date_str = local_minute_text(date_of(q.getColumn(1)));
            row.time_str = log_seconds_text(q.getColumn(2).getInt64());
            row.scramble = text_or_empty(q.getColumn(3));
            row.cuber_name = optional_text(q.getColumn(4));
            row.competition = optional_text(q.getColumn(5));
            row.cube_size = size_or_3(q.getColumn(6));
            row.display_name = log_display_name(row.date_str, row.time_str, row.cuber_name, row.competition);
        }
        return out;
    });
}

std::vector<TimeAttackLogLabel> TimeAttackStore::get_ta_log_labels() {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        // One pass over the table in its own order reads each page once; walking
        // the session index instead fetches the table row of each log apart.
        // The order of the per-session reads (date descending as SQLite compares
        // values, then id descending) is restored here.
        // The sort key of each row, kept apart from the labels so that the sort
        // moves small records only: a text or blob date keeps its bytes aside.
        struct Key {
            std::int64_t id = 0;
            double number = 0.0;
            std::uint32_t row = 0;
            std::uint32_t group = 0;  // the row's session, by first appearance
            int rank = 0;             // NULL 0, number 1, text 2, blob 3: as SQLite orders them
        };
        std::vector<TimeAttackLogLabel> rows;
        std::vector<Key> keys;
        std::map<std::uint32_t, std::string> date_bytes;
        std::vector<std::int64_t> group_sessions;
        std::unordered_map<std::int64_t, std::uint32_t> group_of;
        std::uint32_t last_group = 0;
        {
            SQLite::Statement count(db, "SELECT COUNT(*) FROM ta_logs");
            if (count.executeStep()) {
                rows.reserve(static_cast<std::size_t>(count.getColumn(0).getInt64()));
                keys.reserve(rows.capacity());
            }
        }
        const bool names = _facts.log_name_columns;
        // Read through SQLite's own column calls: a Column object per value
        // read cost each of the rows a handful of shared reference counts.
        RawStatement q(db, names ? "SELECT id, session_id, date, time_ms, cube_size, cuber_name, competition FROM ta_logs"
                                 : "SELECT id, session_id, date, time_ms, cube_size FROM ta_logs");
        MinuteTextWriter minutes;
        while (q.step()) {
            if (q.is_null(1)) continue;
            Key& key = keys.emplace_back();
            key.row = static_cast<std::uint32_t>(rows.size());
            TimeAttackLogLabel& row = rows.emplace_back();
            row.id = q.int64(0);
            row.session_id = q.int64(1);
            key.id = row.id;
            // A session's logs often stand together in the table: the previous
            // row's session answers most rows without a look-up.
            if (group_sessions.empty() || group_sessions[last_group] != row.session_id) {
                const auto [it, added] =
                    group_of.try_emplace(row.session_id, static_cast<std::uint32_t>(group_sessions.size()));
                if (added) group_sessions.push_back(row.session_id);
                last_group = it->second;
            }
            key.group = last_group;
            // Each value is asked for once: every call into SQLite costs a row
            // more than the little done with its answer.
            const int date_type = q.type(2);
            double date = 0.0;
            if (date_type == SQLITE_INTEGER || date_type == SQLITE_FLOAT) {
                key.rank = 1;
                key.number = date = q.real(2);
            } else if (date_type == SQLITE_TEXT || date_type == SQLITE_BLOB) {
                key.rank = date_type == SQLITE_TEXT ? 2 : 3;
                date_bytes[key.row].assign(q.text(2));
                date = q.real(2);
            }
            const std::string time_text = log_seconds_text(q.int64(3));
            row.cube_size = q.type(4) == SQLITE_NULL ? 3 : q.integer(4);
            // A NULL part reads as empty, which names nothing either.
            const std::string_view cuber = names ? q.text(5) : std::string_view();
            const std::string_view competition = names ? q.text(6) : std::string_view();
            if (!cuber.empty() || !competition.empty()) {
                // As log_display_name writes it, each part cleaned straight into the
                // label, sized for the parts as stored so that it is allocated once.
                row.label.reserve(cuber.size() + competition.size() + 6 + time_text.size());
                for (const std::string_view part : {cuber, competition})
                    if (append_clean_log_name_part(row.label, part)) row.label += " - ";
                row.label += time_text;
            } else {
                // "[date] time", as log_display_name writes it, in one allocation.
                const std::string date_text = minutes.text(date);
                row.label.reserve(date_text.size() + time_text.size() + 3);
                row.label += '[';
                row.label += date_text;
                row.label += "] ";
                row.label += time_text;
            }
        }
        const auto newer_first = [&](const Key& a, const Key& b) {
            if (a.rank != b.rank) return a.rank > b.rank;
            if (a.rank == 1 && a.number != b.number) return a.number > b.number;
            if (a.rank >= 2) {
                const std::string& ta = date_bytes[a.row];
                const std::string& tb = date_bytes[b.row];
                if (ta != tb) return ta > tb;
            }
            return a.id > b.id;
        };
        // The sessions in id order, each one's rows in the order the scan gave
        // them (a counting pass, no comparisons). Logs are mostly stored as they
        // are solved, so a session's rows reversed are often newest first
        // already; only a session whose rows are not gets sorted.
        std::vector<std::uint32_t> by_id(group_sessions.size());
        for (std::uint32_t g = 0; g < by_id.size(); ++g) by_id[g] = g;
        std::sort(by_id.begin(), by_id.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return group_sessions[a] < group_sessions[b]; });
        std::vector<std::size_t> group_end(group_sessions.size(), 0);
        for (const Key& key : keys) ++group_end[key.group];
        std::size_t placed = 0;
        for (const std::uint32_t g : by_id) placed = group_end[g] += placed;
        // Filled from the back, which reverses each session's rows as they come in.
        std::vector<Key> grouped(keys.size());
        for (const Key& key : keys) grouped[--group_end[key.group]] = key;
        keys = std::move(grouped);
        for (std::size_t g = 0; g < by_id.size(); ++g) {
            const std::size_t begin = group_end[by_id[g]];
            const std::size_t end = g + 1 < by_id.size() ? group_end[by_id[g + 1]] : keys.size();
            const auto first = keys.begin() + static_cast<std::ptrdiff_t>(begin);
            const auto last = keys.begin() + static_cast<std::ptrdiff_t>(end);
            if (!std::is_sorted(first, last, newer_first)) std::sort(first, last, newer_first);
        }
        // The rows take their sorted places by following the cycles of the
        // permutation, in place: a second list of every label cost a rebuild of
        // a large tree its size in fresh memory, a page fault per page.
        constexpr std::uint32_t PLACED = UINT32_MAX;
        for (std::size_t start = 0; start < keys.size(); ++start) {
            if (keys[start].row == PLACED) continue;
            // Slot `at` is to hold row keys[at].row; the row it holds now moves
            // on once the slot's new row has come in.
            TimeAttackLogLabel held = std::move(rows[start]);
            std::size_t at = start;
            while (keys[at].row != start) {
                const std::size_t from = keys[at].row;
                rows[at] = std::move(rows[from]);
                keys[at].row = PLACED;
                at = from;
            }
            rows[at] = std::move(held);
            keys[at].row = PLACED;
        }
        return rows;
    });
}

std::optional<TimeAttackLogDetails> TimeAttackStore::get_ta_log_details(std::int64_t log_id) {
    return rethrow_as_db_error([&]() -> std::optional<TimeAttackLogDetails> {
        SQLite::Database& db = _connections.get();
        std::string sql = "SELECT time_ms, scramble, splits, cube_size, notation_mode";
        sql += _facts.log_name_columns ? ", source" : ", NULL";
        sql += _facts.legacy_moves ? ", moves" : ", NULL";
        sql += " FROM ta_logs WHERE id = ?";
        SQLite::Statement q(db, sql);
        q.bind(1, log_id);
        if (!q.executeStep()) return std::nullopt;

        TimeAttackLogDetails d;
        d.total_time = q.getColumn(0).getInt64();
        d.scramble = text_or_empty(q.getColumn(1));
        d.splits = splits_from_text(text_or_empty(q.getColumn(2)));
        d.cube_size = size_or_3(q.getColumn(3));
        d.notation_mode = optional_text(q.getColumn(4));
        const std::string source = text_or_empty(q.getColumn(5));
        d.source = source.empty() ? "manual" : source;
        const std::string legacy_moves = text_or_empty(q.getColumn(6));

        SQLite::Statement data(db, "SELECT moves_compressed FROM ta_replay_data WHERE log_id = ?");
        data.bind(1, log_id);
        const QByteArray stored = data.executeStep() ? blob_of(data.getColumn(0)) : QByteArray();
        if (!stored.isEmpty()) {
            d.moves = decode_moves(stored);
        } else if (!legacy_moves.empty()) {
            try {
                d.moves = moves_from_json(nlohmann::json::parse(legacy_moves));
            } catch (const std::exception&) {
                // An unreadable legacy list leaves the log without moves.
            }
        }
        return d;
    });
}

std::optional<TimeAttackLogDetails> TimeAttackStore::get_ta_log_details_extended(std::int64_t log_id) {
    std::optional<TimeAttackLogDetails> d = get_ta_log_details(log_id);
    if (!d || !_facts.log_name_columns) return d;
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "SELECT cuber_name, competition FROM ta_logs WHERE id = ?");
        q.bind(1, log_id);
        if (!q.executeStep()) return;
        d->cuber_name = optional_text(q.getColumn(0));
        d->competition = optional_text(q.getColumn(1));
    });
    return d;
}

void TimeAttackStore::move_ta_log(std::int64_t log_id, std::int64_t target_session_id) {
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "UPDATE ta_logs SET session_id = ? WHERE id = ?");
        q.bind(1, target_session_id);
        q.bind(2, log_id);
        q.exec();
    });
}

std::optional<double> TimeAttackStore::get_ta_log_date(std::int64_t log_id) {
    return rethrow_as_db_error([&]() -> std::optional<double> {
        SQLite::Statement q(_connections.get(), "SELECT date FROM ta_logs WHERE id = ?");
        q.bind(1, log_id);
        if (!q.executeStep() || q.getColumn(0).isNull()) return std::nullopt;
        return q.getColumn(0).getDouble();
    });
}

bool TimeAttackStore::update_ta_log_splits(std::int64_t log_id, const std::vector<StageSplit>& splits) {
    const std::string text = splits_to_text(splits);
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement q(db, "UPDATE ta_logs SET splits = ? WHERE id = ?");
        q.bind(1, text);
        q.bind(2, log_id);
        const int changed = q.exec();
        tx.commit();
        return changed > 0;
    });
}

std::optional<TimeAttackEditBackup> TimeAttackStore::read_ta_log_edit_backup(std::int64_t log_id) {
    return rethrow_as_db_error([&]() -> std::optional<TimeAttackEditBackup> {
        SQLite::Database& db = _connections.get();
        SQLite::Statement log(db, "SELECT time_ms, splits FROM ta_logs WHERE id = ?");
        log.bind(1, log_id);
        if (!log.executeStep()) return std::nullopt;
        TimeAttackEditBackup backup;
        backup.log_id = log_id;
        if (!log.getColumn(0).isNull()) backup.time_ms = log.getColumn(0).getInt64();
        backup.splits = optional_text(log.getColumn(1));
        SQLite::Statement data(db, "SELECT moves_compressed FROM ta_replay_data WHERE log_id = ?");
        data.bind(1, log_id);
        if (data.executeStep()) {
            backup.replay_row = true;
            if (!data.getColumn(0).isNull()) backup.moves_compressed = blob_of(data.getColumn(0));
        }
        return backup;
    });
}

namespace {

// Rewrites the log's move-list row, adding one when the log has none.
void put_moves_row(SQLite::Database& db, std::int64_t log_id, const std::optional<QByteArray>& stored) {
    SQLite::Statement update(db, "UPDATE ta_replay_data SET moves_compressed = ? WHERE log_id = ?");
    if (stored)
        bind_blob(update, 1, *stored);
    else
        update.bind(1);
    update.bind(2, log_id);
    if (update.exec() > 0) return;
    SQLite::Statement insert(db, "INSERT INTO ta_replay_data (log_id, moves_compressed) VALUES (?, ?)");
    insert.bind(1, log_id);
    if (stored)
        bind_blob(insert, 2, *stored);
    else
        insert.bind(2);
    insert.exec();
}

}  // namespace

bool TimeAttackStore::write_ta_log_edit(std::int64_t log_id, std::int64_t time_ms,
                                        const std::vector<StageSplit>& splits, const std::vector<ReplayMove>& moves) {
    const std::string text = splits_to_text(splits);
    return rethrow_as_db_error([&] {
        // Encoded first: a move time that does not fit fails before anything is written.
        const QByteArray stored = encode_moves(moves);
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement log(db, "UPDATE ta_logs SET splits = ?, time_ms = ? WHERE id = ?");
        log.bind(1, text);
        log.bind(2, time_ms);
        log.bind(3, log_id);
        if (log.exec() == 0) return false;  // rolled back with the transaction
        put_moves_row(db, log_id, stored);
        tx.commit();
        return true;
    });
}

bool TimeAttackStore::restore_ta_log_edit(const TimeAttackEditBackup& backup) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        SQLite::Statement log(db, "UPDATE ta_logs SET splits = ?, time_ms = ? WHERE id = ?");
        if (backup.splits)
            log.bind(1, *backup.splits);
        else
            log.bind(1);
        bind_optional(log, 2, backup.time_ms);
        log.bind(3, backup.log_id);
        if (log.exec() == 0) return false;
        if (backup.replay_row) {
            put_moves_row(db, backup.log_id, backup.moves_compressed);
        } else {
            SQLite::Statement drop(db, "DELETE FROM ta_replay_data WHERE log_id = ?");
            drop.bind(1, backup.log_id);
            drop.exec();
        }
        tx.commit();
        return true;
    });
}

void TimeAttackStore::rename_ta_log(std::int64_t log_id, const std::optional<std::string>& cuber_name,
                                    const std::optional<std::string>& competition) {
    if (!_facts.log_name_columns) return;
    rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "UPDATE ta_logs SET cuber_name = ?, competition = ? WHERE id = ?");
        bind_optional(q, 1, cuber_name);
        bind_optional(q, 2, competition);
        q.bind(3, log_id);
        q.exec();
    });
}

bool TimeAttackStore::check_duplicate_ta_log(const std::string& scramble, std::int64_t time_ms) {
    // A plain read: inside a transaction that the caller holds open on this
    // connection it sees the caller's own uncommitted logs, and it leaves that
    // transaction to the caller, who may still roll it back.
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(),
                            "SELECT EXISTS (SELECT 1 FROM ta_logs WHERE scramble = ? AND time_ms = ? "
                            "AND session_id IN (SELECT id FROM ta_sessions))");
        q.bind(1, scramble);
        q.bind(2, time_ms);
        return q.executeStep() && q.getColumn(0).getInt() != 0;
    });
}

int TimeAttackStore::cleanup_orphan_ta_logs() {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SQLite::Transaction tx(db);
        db.exec(std::string("DELETE FROM ta_replay_data WHERE log_id IN (") + ORPHAN_LOG_IDS + ")");
        const int removed = db.exec(std::string("DELETE FROM ta_logs WHERE id IN (") + ORPHAN_LOG_IDS + ")");
        tx.commit();
        if (removed > 0) console_line("[Cleanup] Removed " + std::to_string(removed) + " orphan ta_logs entries");
        return removed;
    });
}

}  // namespace korvane
