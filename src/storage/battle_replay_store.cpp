/*
 * Keeps each online battle as one SQLite row: a compressed JSON record beside plain columns and a
 * results text for listings. Saving stores the record as the caller compressed it, after looking
 * for a row of the same battle, so a repeated save gives back the earlier id. The list and
 * single-row reads share one column list and one row reader and never touch the compressed record;
 * loading unpacks that record alone. Every operation gets its connection inside the wrapper, so a
 * failure to open it also arrives as DbError.
 */
#include "storage/battle_replay_store.h"

#include "core/clock.h"
#include "core/json_line.h"
#include "storage/connection_pool.h"
#include "storage/gzip.h"
#include "storage/sql_columns.h"
#include "storage/sql_error.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <utility>

namespace korvane {

BattleReplayStore::BattleReplayStore(ConnectionPool& connections, const Clock& clock)
    : _connections(connections), _clock(clock) {}

std::int64_t BattleReplayStore::save_battle_replay(const StoredBattleReplay& replay,
                                                   const std::optional<nlohmann::ordered_json>& results, bool* added) {
    // Cleared before anything can throw, so the caller reads false after a failure as well as
    // after a duplicate.
    if (added) *added = false;
    return rethrow_as_db_error([&] {
        std::string winner;
        // The first entry ranked 1 decides the winner and ends the search, even when its player is
        // missing or not text; the name then stays empty. With ranks 2, 1, 1 the second entry wins
        // and the third is not looked at.
        if (results && results->is_array()) {
            for (const auto& r : *results) {
                if (!r.is_object()) continue;
                const auto rank = r.find("rank");
                if (rank == r.end() || !rank->is_number() || *rank != 1) continue;
                const auto player = r.find("player");
                if (player != r.end() && player->is_string()) winner = player->get<std::string>();
                break;
            }
        }
        const double battle_date = replay.battle_date != 0.0 ? replay.battle_date : _clock.wall_seconds();

        SQLite::Database& db = _connections.get();
        // The lookups and the insert share one transaction. The early returns below leave it
        // uncommitted, and its rollback loses nothing because only reads have run by then.
        SQLite::Transaction tx(db);
        {
            // IS compares like = but also counts two NULLs as equal. The date must match exactly,
            // as no tolerance is applied.
            SQLite::Statement q(db,
                                "SELECT id FROM online_battle_replays WHERE battle_date = ? AND room_name IS ? "
                                "AND scramble IS ? ORDER BY id LIMIT 1");
            q.bind(1, battle_date);
            q.bind(2, replay.room_name);
            q.bind(3, replay.scramble);
            if (q.executeStep()) return q.getColumn(0).getInt64();
        }
        if (replay.battle_date == 0.0) {
            // Dated by the clock, the same undated battle would get a new date at each
            // save; its record, which keeps the date 0, tells it apart instead.
            SQLite::Statement q(db,
                                "SELECT id FROM online_battle_replays WHERE room_name IS ? AND scramble IS ? "
                                "AND replay_compressed = ? ORDER BY id LIMIT 1");
            q.bind(1, replay.room_name);
            q.bind(2, replay.scramble);
            // The compressed bytes are compared, not the unpacked record, so a battle is
            // recognised only if it was compressed to identical bytes both times.
            bind_blob(q, 3, replay.replay_compressed);
            if (q.executeStep()) return q.getColumn(0).getInt64();
        }
        SQLite::Statement insert(db,
                                 "INSERT INTO online_battle_replays (battle_date, room_name, scramble, cube_size, "
                                 "player_count, winner_name, replay_compressed, results_json) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, battle_date);
        insert.bind(2, replay.room_name);
        insert.bind(3, replay.scramble);
        insert.bind(4, replay.cube_size);
        insert.bind(5, replay.player_count);
        insert.bind(6, winner);
        bind_blob(insert, 7, replay.replay_compressed);
        insert.bind(8, results ? json_line(*results, JsonText::UTF8) : std::string("[]"));
        insert.exec();
        // Belongs to this thread's connection, so inserts made by other threads cannot change it.
        const std::int64_t id = db.getLastInsertRowid();
        tx.commit();
        // Set only after the commit, so a commit that throws leaves it false.
        if (added) *added = true;
        return id;
    });
}

std::optional<nlohmann::ordered_json> BattleReplayStore::load_battle_replay(std::int64_t replay_id) {
    return rethrow_as_db_error([&]() -> std::optional<nlohmann::ordered_json> {
        SQLite::Statement q(_connections.get(), "SELECT replay_compressed FROM online_battle_replays WHERE id = ?");
        q.bind(1, replay_id);
        if (!q.executeStep()) return std::nullopt;
        const QByteArray stored = blob_of(q.getColumn(0));
        if (stored.isEmpty()) return std::nullopt;
        const std::optional<QByteArray> text = gzip_decompress(stored);
        if (!text) throw DbError("the stored replay is not a gzip stream");
        nlohmann::ordered_json map;
        try {
            map = nlohmann::ordered_json::parse(text->toStdString());
        } catch (const nlohmann::json::exception& e) {
            throw DbError(e.what());
        }
        if (!map.is_object()) throw DbError("the stored replay is not a JSON object");
        return map;
    });
}

namespace {

// summary_of reads these columns by position, so a change of order must be made in both. The
// trailing space lets callers append their own clause.
constexpr const char* SUMMARY_COLUMNS =
    "SELECT id, battle_date, room_name, scramble, cube_size, player_count, winner_name, results_json "
    "FROM online_battle_replays ";

// The summary of the row the statement stands on (columns of SUMMARY_COLUMNS).
BattleReplaySummary summary_of(SQLite::Statement& q) {
    BattleReplaySummary s;
    s.id = q.getColumn(0).getInt64();
    s.battle_date = q.getColumn(1).getDouble();
    s.room_name = text_or_empty(q.getColumn(2));
    s.scramble = text_or_empty(q.getColumn(3));
    s.cube_size = size_or_3(q.getColumn(4));
    s.player_count = q.getColumn(5).isNull() ? 2 : q.getColumn(5).getInt();
    s.winner_name = text_or_empty(q.getColumn(6));
    const std::string results = text_or_empty(q.getColumn(7));
    // Blank text is not parsed and leaves the default empty array.
    if (!trimmed(results).empty()) {
        // One damaged row keeps its place in the list, without results.
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(results, nullptr, false);
        // With exceptions off, bad text parses to a discarded value. Valid JSON of any kind is
        // kept, so the results need not be an array.
        if (!parsed.is_discarded()) s.results = std::move(parsed);
    }
    return s;
}

}  // namespace

std::vector<BattleReplaySummary> BattleReplayStore::get_battle_replay_list(int limit) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(),
                            std::string(SUMMARY_COLUMNS) + "ORDER BY battle_date DESC, id DESC LIMIT ?");
        // SQLite takes a negative limit as no limit; 0 gives an empty list.
        q.bind(1, limit);
        std::vector<BattleReplaySummary> out;
        while (q.executeStep()) out.push_back(summary_of(q));
        return out;
    });
}

std::optional<BattleReplaySummary> BattleReplayStore::get_battle_replay_summary(std::int64_t replay_id) {
    return rethrow_as_db_error([&]() -> std::optional<BattleReplaySummary> {
        SQLite::Statement q(_connections.get(), std::string(SUMMARY_COLUMNS) + "WHERE id = ?");
        q.bind(1, replay_id);
        if (!q.executeStep()) return std::nullopt;
        return summary_of(q);
    });
}

bool BattleReplayStore::delete_battle_replay(std::int64_t replay_id) {
    return rethrow_as_db_error([&] {
        SQLite::Statement q(_connections.get(), "DELETE FROM online_battle_replays WHERE id = ?");
        q.bind(1, replay_id);
        // The count of deleted rows: an unknown id gives false, not an error.
        return q.exec() > 0;
    });
}

}  // namespace korvane
