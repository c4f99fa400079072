#include "timer/session_solves.h"

#include "core/settings_manager.h"
#include "storage/database_manager.h"
#include "storage/solve_store.h"
#include "timer/session_console.h"
#include "timer/session_tab_pages.h"

#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace korvane {

namespace {

// Room for new solves in every list, so that appending to a list of a million
// does not copy it.
constexpr std::size_t APPEND_HEADROOM = 4096;
// Room reserved per solve for its scramble text before the full load (a 3x3
// scramble of 20 moves takes about 60 bytes); the buffer grows past it if needed.
constexpr std::size_t SCRAMBLE_BYTES_GUESS = 64;
// At most this many solves' room is reserved before the read; a larger file's
// rows grow as they are read.
constexpr std::int64_t MAX_RESERVED_SOLVES = std::int64_t{1} << 22;

}  // namespace

std::size_t OlderSolves::of(const std::string& session, std::optional<CubeSizeCode> size) const {
    for (const Counted& c : _counted) {
        if (c.session != session || c.size != size) continue;
        const std::optional<std::int64_t>& in_file = c.in_file;
        return in_file && *in_file > static_cast<std::int64_t>(c.loaded)
                   ? static_cast<std::size_t>(*in_file - static_cast<std::int64_t>(c.loaded))
                   : 0;
    }
    return 0;
}

SessionSolves::SessionSolves(DatabaseManager& db, QObject* parent) : QObject(parent), _db(db) {
    setObjectName(QStringLiteral("session_solves"));
    try {
        const std::vector<SolveData> newest = _db.get_all_solves_lightweight(INITIAL_LOAD_LIMIT);
        _rows->reserve(newest.size() + APPEND_HEADROOM, 0);
        for (const SolveData& s : newest) _rows->append(s);
        // Fewer than asked for: the file holds no more.
        if (newest.size() >= static_cast<std::size_t>(INITIAL_LOAD_LIMIT)) _count_older(newest);
    } catch (const std::exception& e) {
        print_session_failure("Initial load failed", e);
    }
    _full_load_timer.setSingleShot(true);
    _full_load_timer.setInterval(FULL_LOAD_DELAY_MS);
    connect(&_full_load_timer, &QTimer::timeout, this, &SessionSolves::load_all);
    _full_load_timer.start();
}

SessionSolves::~SessionSolves() { _stop_reader(); }

void SessionSolves::_count_older(const std::vector<SolveData>& first) {
    const SettingsManager& settings = SettingsManager::instance();
    auto older = std::make_shared<OlderSolves>();
    const auto count = [&](const std::string& session, std::optional<CubeSizeCode> size) {
        OlderSolves::Counted c;
        c.session = session;
        c.size = size;
        c.loaded = static_cast<std::size_t>(std::count_if(first.begin(), first.end(), [&](const SolveData& s) {
            return (session.empty() || s.session_name == session) && (!size || s.cube_size == *size);
        }));
        // Only what the file keeps already: a count of the whole filter would hold up the first frame.
        try {
            c.in_file = _db.solves().stored_filter_count(session, size.value_or(0));
        } catch (const std::exception&) {
            // The numbers count the loaded rows, as without a stored count.
        }
        older->_counted.push_back(std::move(c));
    };
    count("", std::nullopt);
    count("", settings.timer_cumulative_cube_size);
    for (const std::string& tab : settings.open_tabs)
        if (!tab.empty() && tab != SessionTabPages::CUMULATIVE) count(tab, std::nullopt);
    _older = std::move(older);
}

// ---- lists

bool SessionSolves::_read_lists_current() const {
    return _read_lists && _read_lists->by_session.size() == _rows->size() && _rows->live_count() == _rows->size();
}

SessionSolves::Records SessionSolves::cumulative_records() const {
    const SolveRows& rows = *_rows;
    Records out;
    out.reserve(rows.live_count() + APPEND_HEADROOM);
    if (_read_lists_current() && _read_lists->cumulative_ready) {
        _read_lists->cumulative_ready = false;
        return std::move(_read_lists->cumulative);
    }
    if (rows.ids_rising() && rows.live_count() == rows.size()) {
        // Every record, each with an id of its own: nothing to look at.
        for (std::size_t r = 0; r < rows.size(); ++r) out.push_back(static_cast<std::uint32_t>(r));
        return out;
    }
    // The loaded rows normally come in id order, which makes the check trivial.
    bool strictly_increasing = true;
    std::optional<std::int64_t> last;
    for (std::size_t r = 0; r < rows.size() && strictly_increasing; ++r) {
        if (rows.removed(r)) continue;
        const std::optional<std::int64_t> id = rows.id(r);
        if (!id || (last && !(*last < *id))) strictly_increasing = false;
        last = id;
    }
    std::unordered_set<std::int64_t> seen;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows.removed(r)) continue;
        if (!strictly_increasing) {
            const std::optional<std::int64_t> id = rows.id(r);
            if (id && !seen.insert(*id).second) continue;
        }
        out.push_back(static_cast<std::uint32_t>(r));
    }
    return out;
}

SessionSolves::Records SessionSolves::session_records(const QString& name) const {
    const std::string key = name.toStdString();
    const SolveRows& rows = *_rows;
    Records out;
    if (_read_lists_current()) {
        const ReadLists& lists = *_read_lists;
        for (std::uint32_t n = 0; n < rows.session_count(); ++n) {
            if (rows.session_of_number(n) != key) continue;
            const auto first = lists.by_session.begin() + static_cast<std::ptrdiff_t>(lists.group_starts[n]);
            const auto last = lists.by_session.begin() + static_cast<std::ptrdiff_t>(lists.group_starts[n + 1]);
            out.reserve(static_cast<std::size_t>(last - first) + APPEND_HEADROOM);
            out.assign(first, last);
            return out;
        }
        out.reserve(APPEND_HEADROOM);
        return out;
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows.removed(r) && rows.in_session(r, key)) out.push_back(static_cast<std::uint32_t>(r));
    out.reserve(out.size() + APPEND_HEADROOM);
    return out;
}

std::vector<std::size_t> SessionSolves::_records_of(const SolveRef& solve) const {
    std::vector<std::size_t> out;
    if (!solve) return out;
    const std::optional<std::int64_t> id = solve.id();
    const bool ours = solve.rows == _rows;
    if (!id) {
        if (ours && !_rows->removed(solve.record)) out.push_back(solve.record);
        return out;
    }
    // A record of our rows holds its own id, so the search finds it too.
    for (std::size_t r : _rows->records_with_id(*id))
        if (!_rows->removed(r)) out.push_back(r);
    return out;
}

// ---- changes

std::uint32_t SessionSolves::append(const SolveData& solve) {
    _read_lists.reset();
    return static_cast<std::uint32_t>(_rows->append(solve));
}

void SessionSolves::set_penalty(const SolveRef& solve, Penalty penalty) {
    _read_lists.reset();
    if (!solve) return;
    ++_row_edits;
    for (std::size_t r : _records_of(solve)) _rows->set_penalty(r, penalty);
    // The full load may have replaced the loaded rows while a menu was open.
    solve.rows->set_penalty(solve.record, penalty);
}

std::vector<std::size_t> SessionSolves::remove(const SolveRef& solve) {
    _read_lists.reset();
    if (!solve) return {};
    ++_row_edits;
    std::vector<std::size_t> records = _records_of(solve);
    for (std::size_t r : records) _rows->mark_removed(r);
    return records;
}

void SessionSolves::rename_session(const QString& from, const QString& to) {
    _read_lists.reset();
    _older.reset();  // counted under the old names
    ++_row_edits;
    _rows->rename_session(from.toStdString(), to.toStdString());
}

void SessionSolves::remove_session(const QString& name) {
    _read_lists.reset();
    ++_row_edits;
    const std::string session = name.toStdString();
    for (std::size_t r = 0; r < _rows->size(); ++r)
        if (_rows->in_session(r, session)) _rows->mark_removed(r);
}

// ---- the full load

void SessionSolves::load_all() {
    _full_load_timer.stop();
    if (_reader) return;  // a read is under way; its rows arrive soon
    _row_edits_at_read = _row_edits;
    _rows_at_read = _rows->size();
    _stop = false;
    // The room for the rows is taken here: the rows' buffers then come from
    // the GUI thread's heap, where they stay, and not from a heap of the
    // reader's thread, which would hold on to the memory after it. The file's
    // largest id bounds its count and is read from the end of the table's
    // index; a count walks a whole index (a tenth of a second on a file not yet
    // in the page cache), and the reader asks only whether there are more solves
    // than are loaded.
    std::shared_ptr<SolveRows> loaded;
    auto lists = std::make_shared<ReadLists>();
    const std::size_t loaded_count = _rows->live_count();
    try {
        const std::int64_t newest_id = _db.get_max_solve_id();
        if (newest_id > static_cast<std::int64_t>(loaded_count)) {
            loaded = std::make_shared<SolveRows>();
            const std::size_t expected =
                static_cast<std::size_t>(std::min<std::int64_t>(newest_id, MAX_RESERVED_SOLVES)) + APPEND_HEADROOM;
            loaded->reserve(expected, expected * SCRAMBLE_BYTES_GUESS);
            lists->by_session.reserve(expected);
            lists->cumulative.reserve(expected);
        }
    } catch (const std::exception& e) {
        print_session_failure("Full load failed", e);
        _finish_full_load();
        return;
    }
    if (!loaded) {
        _finish_full_load();
        return;
    }
    DatabaseManager* store = &_db;
    // The reader uses a connection of its own thread (closed as the thread
    // ends) and touches nothing of this object but the stop flag; its rows
    // come back by a queued call, which Qt drops should this object go first.
    _reader.reset(QThread::create([this, store, loaded, lists, loaded_count] {
        struct Stopped {};
        std::shared_ptr<SolveRows> rows = loaded;
        std::string error;
        try {
            // Ids left unused by deletions: the file may hold no more than the loaded rows.
            if (!store->solves().holds_more_solves_than(static_cast<std::int64_t>(loaded_count))) {
                rows.reset();
            } else {
                // Read straight into the compact rows: no list of full solves in between.
                store->solves().for_each_solve([&](const SolveRowView& s) {
                    if (_stop.load(std::memory_order_relaxed)) throw Stopped{};
                    rows->append(s);
                });
                _group_by_session(*rows, *lists);
            }
        } catch (const Stopped&) {
            return;
        } catch (const std::exception& e) {
            rows.reset();
            error = e.what();
            if (error.empty()) error = "unknown error";
        } catch (...) {
            rows.reset();
            error = "unknown error";
        }
        QMetaObject::invokeMethod(
            this, [this, rows, lists, error] { _apply_full_load(rows, lists, error); }, Qt::QueuedConnection);
    }));
    _reader->start();
}

bool SessionSolves::full_load_reading() const { return _reader && !_reader->isFinished(); }

void SessionSolves::_stop_reader() {
    if (!_reader) return;
    _stop = true;
    _reader->wait();
    _reader.reset();
}

void SessionSolves::_group_by_session(const SolveRows& rows, ReadLists& lists) {
    // A counting sort by session number: one pass to count, one to place.
    lists.group_starts.assign(rows.session_count() + 1, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) ++lists.group_starts[rows.session_number(r) + 1];
    for (std::size_t n = 1; n < lists.group_starts.size(); ++n) lists.group_starts[n] += lists.group_starts[n - 1];
    std::vector<std::size_t> next(lists.group_starts.begin(), lists.group_starts.end() - 1);
    lists.by_session.resize(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        lists.by_session[next[rows.session_number(r)]++] = static_cast<std::uint32_t>(r);
    if (!rows.ids_rising()) return;
    for (std::size_t r = 0; r < rows.size(); ++r) lists.cumulative.push_back(static_cast<std::uint32_t>(r));
    lists.cumulative_ready = true;
}

void SessionSolves::_apply_full_load(std::shared_ptr<SolveRows> loaded, std::shared_ptr<ReadLists> lists,
                                     const std::string& error) {
    _stop_reader();  // it has posted its rows and is ending
    if (!error.empty()) {
        print_session_failure("Full load failed", std::runtime_error(error));
    } else if (loaded) {
        if (_row_edits != _row_edits_at_read) {
            // A penalty, deletion or rename came while the file was read: the
            // read may hold the rows from before it.
            load_all();
            return;
        }
        // Solves added while the file was read follow the ones it held.
        std::int64_t newest_read = 0;
        if (loaded->size() > 0) newest_read = loaded->id(loaded->size() - 1).value_or(0);
        for (std::size_t r = _rows_at_read; r < _rows->size(); ++r) {
            if (_rows->removed(r)) continue;
            const std::optional<std::int64_t> id = _rows->id(r);
            if (!id || *id > newest_read) loaded->append(_rows->solve(r));
        }
        _rows = std::move(loaded);
        _older.reset();
        // With solves appended here the reader's lists are short of them, and
        // the tabs' lists are made from the rows instead.
        _read_lists = std::move(lists);
        emit rows_replaced();
    }
    _finish_full_load();
}

void SessionSolves::_finish_full_load() {
    _full_load_done = true;
    // The file held no more than the first rows, or they were all read since.
    _older.reset();
    emit full_load_finished();
}

}  // namespace korvane
