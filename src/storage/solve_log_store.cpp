#include "storage/solve_log_store.h"

#include "core/parts_runner.h"
#include "storage/connection_pool.h"
#include "storage/id_bitmap.h"
#include "storage/parted_reads.h"
#include "storage/raw_statement.h"
#include "storage/schema_ladder.h"
#include "storage/sql_error.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

namespace {

// The sort key of each column, indexed by the column's number.
struct SortKey {
    const char* sql;
    bool nullable;  // the column may hold NULL, which SQLite sorts before every value
    bool indexed;   // an index on exactly this expression exists (see schema_ladder.cpp)
};

// A solve's final time as the log sorts by it: +2 adds two seconds and a DNF
// sorts after every time. final_sort_ms is the same for the integer times and
// penalties that the program stores.
constexpr std::int64_t DNF_SORT_MS = 999999999;
constexpr const char* FINAL_TIME_SQL =
    "CASE WHEN penalty = 2 THEN 999999999 WHEN penalty = 1 THEN time_ms + 2000 ELSE time_ms END";

constexpr std::int64_t final_sort_ms(std::int64_t time_ms, std::int64_t penalty) {
    return penalty == 2 ? DNF_SORT_MS : (penalty == 1 ? time_ms + 2000 : time_ms);
}

// The final time and the status have no index of their own: every insert,
// import and delete paid for both, and a million rows' final times are listed
// (sorted_ids) in about the time their index took to walk.
constexpr SortKey SORT_KEYS[SOLVE_COLUMN_COUNT] = {
    {"id", false, true},
    {"timestamp", false, true},
    {FINAL_TIME_SQL, false, false},
    {"penalty", true, false},
    {"cube_size", true, true},
    {"scramble", true, false},
    {"session_name", true, true},
};

const SortKey& sort_key(SolveColumn column) {
    const int n = static_cast<int>(column);
    return SORT_KEYS[n >= 0 && n < SOLVE_COLUMN_COUNT ? n : 0];
}

bool is_id_key(const SolveLogOrder& order) { return order.column == SolveColumn::NUMBER; }

constexpr int MAX_BOUND_VALUES = 32766;

std::size_t bound_value_limit(SQLite::Database& db) {
    const int limit = sqlite3_limit(db.getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    return static_cast<std::size_t>(std::clamp(limit, 1, MAX_BOUND_VALUES));
}

// ---- Values compared the way SQLite orders them (BINARY collation): NULL,
// then numbers by value, then text byte by byte.

// A key as compared, its text read in place.
using KeyView = std::variant<std::monostate, std::int64_t, double, std::string_view>;

KeyView view_of(const SolveLogValue& v) {
    return std::visit([](const auto& x) -> KeyView { return KeyView(x); }, v);
}

int storage_rank(const KeyView& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (std::holds_alternative<std::string_view>(v)) return 2;
    return 1;
}

long double numeric(const KeyView& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<long double>(*i);
    return static_cast<long double>(std::get<double>(v));
}

int compare_keys(const KeyView& a, const KeyView& b) {
    const int ra = storage_rank(a);
    const int rb = storage_rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 2) {
        // char_traits<char> compares as unsigned char, as memcmp does.
        const int c = std::get<std::string_view>(a).compare(std::get<std::string_view>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b)) {
        const auto x = std::get<std::int64_t>(a);
        const auto y = std::get<std::int64_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // long double holds every int64 exactly on the platforms we build for.
    const long double x = numeric(a);
    const long double y = numeric(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_values(const SolveLogValue& a, const SolveLogValue& b) { return compare_keys(view_of(a), view_of(b)); }

// Whether the row (a_key, a_id) is listed before the row (b_key, b_id).
bool listed_before(const SolveLogOrder& order, const KeyView& a_key, std::int64_t a_id, const KeyView& b_key,
                   std::int64_t b_id) {
    int c = is_id_key(order) ? 0 : compare_keys(a_key, b_key);
    if (order.descending) c = -c;
    if (c != 0) return c < 0;
    if (is_id_key(order)) return order.descending ? a_id > b_id : a_id < b_id;
    return a_id > b_id;  // equal keys: newest first
}

bool listed_before(const SolveLogOrder& order, const SolveLogAnchor& a, const SolveLogAnchor& b) {
    return listed_before(order, view_of(a.key), a.id, view_of(b.key), b.id);
}

SolveLogValue read_value(const RawStatement& q, int column) {
    switch (q.type(column)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return q.int64(column);
    case SQLITE_FLOAT: return q.real(column);
    default: return std::string(q.text(column));
    }
}

SolveLogValue read_value(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return c.getInt64();
    case SQLITE_FLOAT: return c.getDouble();
    default: return c.getString();
    }
}

// ---- SQL text with its bound values, appended in order.

class Sql {
public:
    Sql& operator<<(const char* text) {
        _text += text;
        return *this;
    }
    Sql& operator<<(const std::string& text) {
        _text += text;
        return *this;
    }
    Sql& value(SolveLogValue v) {
        _text += '?';
        _values.push_back(std::move(v));
        return *this;
    }
    Sql& value(std::int64_t v) { return value(SolveLogValue(v)); }
    const std::string& text() const { return _text; }
    std::size_t value_count() const { return _values.size(); }
    template <typename Query>
    void bind(Query& q) const {
        int index = 1;
        for (const SolveLogValue& v : _values) {
            std::visit(
                [&](const auto& x) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>)
                        q.bind(index);
                    else
                        q.bind(index, x);
                },
                v);
            ++index;
        }
    }

private:
    std::string _text;
    std::vector<SolveLogValue> _values;
};

// Appends the filter's conditions, each opened by " WHERE " or " AND ";
// `open` tracks whether the WHERE has been written. `residual` writes each
// column behind a unary plus, which keeps SQLite from choosing the filter's own
// index, so that the sort key's index drives the read and the filter is tested
// row by row. The Date key's range already lies inside a time filter, so its
// time bounds may keep their index.
void append_filter(Sql& sql, const SolveLogFilter& filter, bool residual, bool residual_time, bool& open) {
    auto condition = [&](bool plus, const char* text, SolveLogValue value) {
        sql << (open ? " AND " : " WHERE ") << (plus ? "+" : "") << text;
        sql.value(std::move(value));
        open = true;
    };
    if (filter.session_name && !filter.session_name->empty())
        condition(residual, "session_name = ", *filter.session_name);
    if (filter.cube_size && *filter.cube_size != 0)
        condition(residual, "cube_size = ", static_cast<std::int64_t>(*filter.cube_size));
    if (filter.start_ts && *filter.start_ts > 0) condition(residual && residual_time, "timestamp >= ", *filter.start_ts);
    if (filter.end_ts && std::isfinite(*filter.end_ts))
        condition(residual && residual_time, "timestamp <= ", *filter.end_ts);
}

void append_and(Sql& sql, bool& open) {
    sql << (open ? " AND " : " WHERE ");
    open = true;
}

bool has_any_filter(const SolveLogFilter& filter) {
    return (filter.session_name && !filter.session_name->empty()) || (filter.cube_size && *filter.cube_size != 0) ||
           (filter.start_ts && *filter.start_ts > 0) || (filter.end_ts && std::isfinite(*filter.end_ts));
}

class KeyText {
public:
    KeyText(const SolveLogOrder& order, bool plain) : _order(order), _key(sort_key(order.column)) {
        // The unary plus keeps SQLite from walking the key's index when the
        // filter's rows are the cheaper read.
        _e = std::string(plain ? "" : "+") + "(" + _key.sql + ")";
    }
    const std::string& e() const { return _e; }
    std::string order_by() const {
        if (is_id_key(_order)) return std::string(" ORDER BY ") + _e + (_order.descending ? " DESC" : " ASC");
        return " ORDER BY " + _e + (_order.descending ? " DESC" : " ASC") + ", id DESC";
    }

    // The rows from anchor a (included) to anchor b (excluded, or included at
    // the end of the list). Each part is a range that an index on (key, id)
    // answers on its own, so a stretch of equal keys is read by its id range,
    // and every part is bounded by rows of the list, so a read never runs on
    // past the stretch.
    void append_range(Sql& sql, const SolveLogAnchor& a, const SolveLogAnchor& b, bool b_included) const {
        const char* past_b = b_included ? " >= " : " > ";
        if (is_id_key(_order)) {
            sql << "(" << _e << (_order.descending ? " <= " : " >= ");
            sql.value(a.id);
            sql << " AND " << _e << (_order.descending ? (b_included ? " >= " : " > ") : (b_included ? " <= " : " < "));
            sql.value(b.id);
            sql << ")";
            return;
        }
        if (compare_values(a.key, b.key) == 0) {
            sql << "(" << _e << " IS ";
            sql.value(a.key);
            sql << " AND id <= ";
            sql.value(a.id);
            sql << " AND id" << past_b;
            sql.value(b.id);
            sql << ")";
            return;
        }
        sql << "((" << _e << " IS ";
        sql.value(a.key);
        sql << " AND id <= ";
        sql.value(a.id);
        sql << ")";
        // Keys strictly between a's and b's. NULL comes first ascending and
        // last descending, so only the earlier anchor of the pair can be NULL.
        // A NULL bound leaves that side to the data: no non-NULL key lies
        // beyond it but those of the stretch.
        const bool desc = _order.descending;
        const SolveLogValue& low = desc ? b.key : a.key;
        const SolveLogValue& high = desc ? a.key : b.key;
        sql << " OR (" << _e << " < ";
        sql.value(high);
        if (!std::holds_alternative<std::monostate>(low)) {
            sql << " AND " << _e << " > ";
            sql.value(low);
        }
        sql << ") OR (" << _e << " IS ";
        sql.value(b.key);
        sql << " AND id" << past_b;
        sql.value(b.id);
        sql << "))";
    }

private:
    SolveLogOrder _order;
    const SortKey& _key;
    std::string _e;
};

// Where the page queries read: rows [first, first + n) lie between the anchor
// at or before `first` and the anchor at or after `first + n`.
struct Stretch {
    std::size_t from_anchor = 0;
    std::optional<std::size_t> to_anchor;  // absent: to the end of the list
    std::int64_t skip = 0;                 // rows between the first anchor and `first`
};

Stretch stretch_of(const SolveLogIndex& index, std::int64_t first, std::int64_t n) {
    Stretch s;
    s.from_anchor = static_cast<std::size_t>(first / index.stride);
    s.skip = first - static_cast<std::int64_t>(s.from_anchor) * index.stride;
    const auto end_anchor = static_cast<std::size_t>((first + n + index.stride - 1) / index.stride);
    if (end_anchor < index.anchors.size()) s.to_anchor = end_anchor;
    return s;
}

// The key text of an anchored index's reads: bare, since the key's index
// (or the filter's, for the id key) drives them.
KeyText key_text(const SolveLogIndex& index) { return KeyText(index.order, true); }

// " WHERE <filter> AND <stretch>": the rows of the filter that lie in the
// stretch of anchors.
void append_stretch_where(Sql& sql, const SolveLogIndex& index, const KeyText& key, const Stretch& s) {
    // Only the id key is anchored under a filter: the filter's own index walks
    // the id range (every filter index ends in the id).
    bool open = false;
    append_filter(sql, index.filter, false, false, open);
    append_and(sql, open);
    if (s.to_anchor)
        key.append_range(sql, index.anchors[s.from_anchor], index.anchors[*s.to_anchor], false);
    else
        key.append_range(sql, index.anchors[s.from_anchor], index.last, true);
}

const char* const SOLVE_COLUMNS =
    "SELECT id, timestamp, time_ms, penalty, COALESCE(scramble, ''), COALESCE(session_name, ''), cube_size "
    "FROM solves";

SolveData solve_from_row(SQLite::Statement& q) {
    SolveData s;
    s.id = q.getColumn(0).getInt64();
    s.timestamp = q.getColumn(1).getDouble();
    s.time_ms = q.getColumn(2).getInt64();
    s.penalty = penalty_from_int(q.getColumn(3).getInt64());
    s.scramble = q.getColumn(4).getString();
    s.session_name = q.getColumn(5).getString();
    s.cube_size = q.getColumn(6).isNull() ? 3 : q.getColumn(6).getInt();
    return s;
}


// ---- The list kept whole: every row's id in list order, sorted here once.
//
// SQLite sorts a filter's rows by a key in its sorter, which for the million
// rows of a file took most of a second per sort (more for the scramble texts),
// and a key without an index of its own left every page to read the whole
// filter again. The rows' keys are instead read once, in the filter's own
// order, and sorted in memory; the list then answers every page, row and id
// lookup by position, at the same cost anywhere in it.

template <typename T>
using Listing = std::vector<T, ListingAllocator<T>>;
using KeyIdPairs = Listing<std::pair<std::int64_t, std::int64_t>>;

// One row's key as read: an integer, a real or a stretch of the text arena.
// A text also keeps its first sixteen bytes as two big-endian numbers, which
// settle most comparisons of distinct texts (scrambles share their first
// moves often) without reaching the arena.
struct ListedRow {
    std::int64_t id;
    union {
        std::int64_t integer;
        double real;
        std::size_t text_at;
        std::uint64_t third_prefix;  // a text kept without its whole text: bytes 16 to 23
    };
    std::uint64_t prefix[2];
    std::uint32_t text_size;
    std::uint8_t rank;  // 0 NULL, 1 integer, 2 real, 3 text
};

std::uint64_t text_prefix(std::string_view text, std::size_t from) {
    std::uint64_t out = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        out = (out << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return out;
}

// Compares as compare_keys does, without building a KeyView per comparison.
// Without an arena, texts compare by their first 24 bytes and then their
// length; settle_long_ties then orders the texts that this leaves equal.
int compare_listed(const ListedRow& a, const ListedRow& b, const char* arena) {
    const int ra = a.rank == 2 ? 1 : a.rank;  // integers and reals compare by value
    const int rb = b.rank == 2 ? 1 : b.rank;
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 3) {
        if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0] ? -1 : 1;
        if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1] ? -1 : 1;
        if (!arena) {
            if (a.third_prefix != b.third_prefix) return a.third_prefix < b.third_prefix ? -1 : 1;
            return a.text_size < b.text_size ? -1 : (a.text_size > b.text_size ? 1 : 0);
        }
        const std::string_view x(arena + a.text_at, a.text_size);
        const std::string_view y(arena + b.text_at, b.text_size);
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.rank == 1 && b.rank == 1) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    const long double x = a.rank == 1 ? static_cast<long double>(a.integer) : static_cast<long double>(a.real);
    const long double y = b.rank == 1 ? static_cast<long double>(b.integer) : static_cast<long double>(b.real);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Lists at least this long are split in two by nth_element, and the parts
// sorted at once on threads of their own, twice over: four sorts of a quarter
// each. Splitting first needs no merge, whose buffer was fresh memory as large
// as half the list.
constexpr std::ptrdiff_t SPLIT_SORT_ROWS = 4096;
constexpr int SPLIT_SORT_LEVELS = 2;

template <typename It, typename Less>
void sort_in_parts(It first, It last, Less less, int levels = SPLIT_SORT_LEVELS) {
    const std::ptrdiff_t n = last - first;
    if (levels == 0 || n < SPLIT_SORT_ROWS) {
        std::sort(first, last, less);
        return;
    }
    const It middle = first + n / 2;
    std::nth_element(first, middle, last, less);
    std::optional<std::thread> half;
    try {
        half.emplace([first, middle, less, levels] { sort_in_parts(first, middle, less, levels - 1); });
    } catch (const std::system_error&) {
        sort_in_parts(first, middle, less, levels - 1);  // no thread to be had: one after the other
    }
    sort_in_parts(middle, last, less, levels - 1);
    if (half) half->join();
}

// Sorts (key, id) pairs of one plain type: the key in its direction, then newest first.
template <typename Key>
void sort_pairs(Listing<std::pair<Key, std::int64_t>>& pairs, bool descending) {
    if (descending)
        sort_in_parts(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
    else
        sort_in_parts(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
}

// Above this share of the file, a session or size filter's rows are read by a
// plain scan of the table rather than through the filter's index: through the
// index each row costs an index step plus a seek into the table. On a million
// solves, listing the 90 % of 3x3x3 solves by their final time read 40 % faster
// by the scan.
constexpr double TABLE_SCAN_SHARE = 0.5;
constexpr int SHARE_SAMPLES = 64;

// Whether the session and size part of a filter holds most of the file,
// estimated from the solves at evenly spaced ids (each one seek by id).
bool holds_most_of_the_file(SQLite::Database& db, const SolveLogFilter& filter) {
    SolveLogFilter part = filter;
    part.start_ts.reset();
    part.end_ts.reset();
    if (!has_any_filter(part)) return false;
    SQLite::Statement ends(db, "SELECT (SELECT MIN(id) FROM solves), (SELECT MAX(id) FROM solves)");
    if (!ends.executeStep() || ends.getColumn(0).isNull()) return false;
    const std::int64_t low = ends.getColumn(0).getInt64();
    const long double span = static_cast<long double>(ends.getColumn(1).getInt64() - low);
    int held = 0;
    for (int i = 0; i < SHARE_SAMPLES; ++i) {
        // LIMIT keeps SQLite from moving the filter into the inner select: the
        // filter is tested on the one solve found.
        Sql sql;
        sql << "SELECT EXISTS (SELECT 1 FROM (SELECT * FROM solves WHERE id >= ";
        sql.value(low + static_cast<std::int64_t>(span * (i + 0.5L) / SHARE_SAMPLES));
        sql << " ORDER BY id LIMIT 1)";
        bool open = false;
        append_filter(sql, part, false, false, open);
        sql << ")";
        SQLite::Statement q(db, sql.text());
        sql.bind(q);
        if (q.executeStep() && q.getColumn(0).getInt() != 0) ++held;
    }
    return static_cast<double>(held) / SHARE_SAMPLES > TABLE_SCAN_SHARE;
}

// Texts with at most this many distinct values are sorted as the ranks of
// their values (a session name's), which settles every comparison with one
// integer test instead of a walk over equal texts.
constexpr std::size_t MAX_RANKED_TEXTS = 4096;

// The rank of each text row's value among the distinct values, in SQLite's
// text order; empty when there are more distinct values than that.
Listing<std::uint32_t> text_ranks(const Listing<ListedRow>& rows, const char* arena) {
    std::unordered_map<std::string_view, std::uint32_t> first_seen;
    std::vector<std::string_view> values;
    Listing<std::uint32_t> value_of(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view text(arena + rows[i].text_at, rows[i].text_size);
        const auto [it, fresh] = first_seen.try_emplace(text, static_cast<std::uint32_t>(values.size()));
        if (fresh) {
            if (values.size() == MAX_RANKED_TEXTS) return {};
            values.push_back(text);
        }
        value_of[i] = it->second;
    }
    std::vector<std::uint32_t> order(values.size());
    for (std::uint32_t v = 0; v < order.size(); ++v) order[v] = v;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    std::vector<std::uint32_t> rank(values.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    for (std::uint32_t& v : value_of) v = rank[v];
    return value_of;
}

// At most this many rows are reserved before a listing read (a 3x3x3 scramble
// of 20 moves takes about 60 bytes of text).
constexpr std::int64_t MAX_RESERVED_ROWS = std::int64_t{1} << 22;
constexpr std::size_t TEXT_BYTES_GUESS = 64;

// Integer keys with at most this many distinct values are placed by their
// value's bucket instead of compared (a status, a size, a ranked session name).
constexpr std::size_t MAX_BUCKETS = 4096;

// The ids of (key, id) pairs that arrive in id order, listed by key in its
// direction and newest first within a key, by one pass that counts each key's
// rows and one that places them; false, with `ids` untouched, when the keys
// have too many distinct values.
bool place_by_buckets(const KeyIdPairs& pairs, bool descending,
                      SolveLogIds& ids) {
    std::unordered_map<std::int64_t, std::uint32_t> bucket_of;
    std::vector<std::int64_t> keys;
    Listing<std::uint32_t> bucket(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [it, fresh] = bucket_of.try_emplace(pairs[i].first, static_cast<std::uint32_t>(keys.size()));
        if (fresh) {
            if (keys.size() == MAX_BUCKETS) return false;
            keys.push_back(pairs[i].first);
        }
        bucket[i] = it->second;
    }
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t b = 0; b < order.size(); ++b) order[b] = b;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    });
    std::vector<std::size_t> next(keys.size(), 0);
    for (const std::uint32_t b : bucket) ++next[b];
    std::size_t at = ids.size();
    for (const std::uint32_t b : order) {
        const std::size_t n = next[b];
        next[b] = at;
        at += n;
    }
    ids.resize(at);
    // Newest first within a key: the pairs are placed from the last one back.
    for (std::size_t i = pairs.size(); i-- > 0;) ids[next[bucket[i]]++] = pairs[i].second;
    return true;
}

// The ids of (key, id) pairs that arrive in id order, listed by key in its
// direction and newest first within a key, by a radix sort of each key's
// offset from the smallest: one stable pass per 11 bits of the keys' span
// (three for times that reach a DNF's key), where a comparison sort of a
// million final times took several times as long. The pairs' own room is one
// of the two the passes take turns in: fresh memory costs a page fault per
// page, which on a million rows is a good part of the sort.
void place_by_radix(KeyIdPairs& pairs, bool descending,
                    SolveLogIds& ids) {
    if (pairs.empty()) return;
    const auto [low, high] = std::minmax_element(pairs.begin(), pairs.end(),
                                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto base = static_cast<std::uint64_t>(low->first);
    const std::uint64_t span = static_cast<std::uint64_t>(high->first) - base;
    const std::size_t n = pairs.size();
    // Each pair's key becomes its offset (the span less it, descending), kept in
    // the same bits; newest first within a key: the pairs are read from the
    // last one back, and every pass keeps the order of equal digits.
    auto sort_key = [&](std::int64_t key) {
        const std::uint64_t offset = static_cast<std::uint64_t>(key) - base;
        return descending ? span - offset : offset;
    };
    if (span == 0) {
        for (std::size_t i = n; i-- > 0;) ids.push_back(pairs[i].second);
        return;
    }
    constexpr int DIGIT_BITS = 11;
    constexpr std::uint64_t DIGITS = std::uint64_t{1} << DIGIT_BITS;
    std::vector<std::size_t> start(DIGITS);
    auto place_starts = [&] {
        std::size_t at = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = at;
            at += count;
        }
    };
    KeyIdPairs other(n);
    // The first pass reads the pairs backwards, with their keys made offsets on the way.
    for (const auto& p : pairs) ++start[sort_key(p.first) & (DIGITS - 1)];
    place_starts();
    for (std::size_t i = n; i-- > 0;) {
        const std::uint64_t key = sort_key(pairs[i].first);
        other[start[key & (DIGITS - 1)]++] = {static_cast<std::int64_t>(key), pairs[i].second};
    }
    pairs.swap(other);
    for (int shift = DIGIT_BITS; shift < 64 && (span >> shift) != 0; shift += DIGIT_BITS) {
        std::fill(start.begin(), start.end(), 0);
        for (const auto& p : pairs) ++start[(static_cast<std::uint64_t>(p.first) >> shift) & (DIGITS - 1)];
        place_starts();
        for (const auto& p : pairs) other[start[(static_cast<std::uint64_t>(p.first) >> shift) & (DIGITS - 1)]++] = p;
        pairs.swap(other);
    }
    for (const auto& p : pairs) ids.push_back(p.second);
}

// Texts longer than 24 bytes that share their first 24 with a neighbour in
// the list compared equal up to their length: their runs are read again by id
// and listed by the whole texts (then newest first).
constexpr std::uint32_t PREFIX_BYTES = 24;

void settle_long_ties(SQLite::Database& db, Listing<ListedRow>& rows, const SolveLogOrder& order) {
    auto same_prefix = [](const ListedRow& a, const ListedRow& b) {
        return a.rank == 3 && b.rank == 3 && a.prefix[0] == b.prefix[0] && a.prefix[1] == b.prefix[1] &&
               a.third_prefix == b.third_prefix;
    };
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        bool long_text = rows[i].text_size > PREFIX_BYTES;
        for (; j < rows.size() && same_prefix(rows[i], rows[j]); ++j)
            if (rows[j].text_size > PREFIX_BYTES) long_text = true;
        if (j - i > 1 && long_text) {
            runs.emplace_back(i, j);
            for (std::size_t k = i; k < j; ++k) ids.push_back(rows[k].id);
        }
        i = j;
    }
    if (runs.empty()) return;
    std::unordered_map<std::int64_t, std::string> text_of;
    text_of.reserve(ids.size());
    const std::size_t chunk = bound_value_limit(db);
    for (std::size_t start = 0; start < ids.size(); start += chunk) {
        const std::size_t n = std::min(chunk, ids.size() - start);
        Sql sql;
        sql << "SELECT id, (" << sort_key(order.column).sql << ") FROM solves WHERE id IN (";
        for (std::size_t i = 0; i < n; ++i) {
            if (i) sql << ",";
            sql.value(ids[start + i]);
        }
        sql << ")";
        RawStatement q(db, sql.text());
        sql.bind(q);
        while (q.step()) text_of.emplace(q.int64(0), std::string(q.text(1)));
    }
    // A solve deleted since the listing read counts as an empty text, which
    // keeps the order a strict one.
    const std::string none;
    auto text = [&](std::int64_t id) -> const std::string& {
        const auto it = text_of.find(id);
        return it == text_of.end() ? none : it->second;
    };
    for (const auto& [first, last] : runs)
        std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last),
                  [&](const ListedRow& a, const ListedRow& b) {
                      int c = text(a.id).compare(text(b.id));
                      if (order.descending) c = -c;
                      if (c != 0) return c < 0;
                      return a.id > b.id;
                  });
}

// The ids of integer keys in id order, NULLs apart (first ascending, last
// descending, newest first among them), appended to `ids`.
void place_integer_keys(KeyIdPairs& by_integer, Listing<std::int64_t>& nulls, bool descending, SolveLogIds& ids) {
    std::sort(nulls.begin(), nulls.end(), std::greater<>());
    if (!descending) ids.insert(ids.end(), nulls.begin(), nulls.end());
    if (!place_by_buckets(by_integer, descending, ids)) {
        if (static_cast<std::ptrdiff_t>(by_integer.size()) >= SPLIT_SORT_ROWS) {
            place_by_radix(by_integer, descending, ids);
        } else {
            sort_pairs(by_integer, descending);
            for (const auto& p : by_integer) ids.push_back(p.second);
        }
    }
    if (descending) ids.insert(ids.end(), nulls.begin(), nulls.end());
}

// A row whose time or penalty is not an integer (a file written by other
// means): the final times are then listed by SQLite's own expression.
struct NotAnIntegerTime {};

// The (final time, id) pairs of the filter's rows in id order, read in parts
// at once over stretches of the file's ids, each with a connection of its
// own: the read is most of a listing's time. One part inside this thread's
// transaction (the others would not see its rows), for a short file, and for
// a period, whose rows an index of their time finds. Absent when a row's time
// or penalty is not an integer.
std::optional<KeyIdPairs> final_times_in_parts(ConnectionPool& connections, SQLite::Database& db,
                                               const SolveLogFilter& filter, const SolveLogStore::Tuning& tuning) {
    const auto bounds = solve_id_bounds(db);
    if (!bounds) return KeyIdPairs{};
    const auto [low, high] = *bounds;
    const bool period = (filter.start_ts && *filter.start_ts > 0) || (filter.end_ts && std::isfinite(*filter.end_ts));
    const std::size_t parts = period ? 1 : parts_for_span(db, low, high, tuning.parts, tuning.min_parted_span);
    const bool scan = holds_most_of_the_file(db, filter);
    std::vector<KeyIdPairs> read(parts);
    try {
        run_in_parts(parts, [] { return false; }, [&](std::size_t part, const PartStopCheck& stop) {
            SQLite::Database& own = part == 0 ? db : connections.get();
            Sql sql;
            sql << "SELECT id, time_ms, penalty FROM solves";
            bool open = false;
            append_filter(sql, filter, scan, false, open);
            const auto [from, to] = id_part(low, high, part, parts);
            if (parts > 1) {
                append_and(sql, open);
                sql << "id >= ";
                sql.value(from);
                sql << " AND id <= ";
                sql.value(to);
            }
            sql << " ORDER BY id";
            RawStatement q(own, sql.text());
            sql.bind(q);
            KeyIdPairs& out = read[part];
            out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) + 1, MAX_RESERVED_ROWS)));
            std::int64_t rows = 0;
            while (q.step()) {
                if (++rows % 4096 == 0 && stop()) return;
                const int penalty_type = q.type(2);
                if (q.type(1) != SQLITE_INTEGER || (penalty_type != SQLITE_INTEGER && penalty_type != SQLITE_NULL))
                    throw NotAnIntegerTime{};
                const std::int64_t time_ms = q.int64(1);
                const std::int64_t penalty = penalty_type == SQLITE_NULL ? 0 : q.int64(2);
                // SQLite's sum would leave the integers there: a real, listed as SQLite lists it.
                if (penalty == 1 && time_ms > std::numeric_limits<std::int64_t>::max() - 2000) throw NotAnIntegerTime{};
                out.emplace_back(final_sort_ms(time_ms, penalty), q.int64(0));
            }
        });
    } catch (const NotAnIntegerTime&) {
        return std::nullopt;
    }
    return joined_parts<KeyIdPairs, KeyIdPairs>(read);
}

// The ids of the filter's rows in the order's list: the key in its direction,
// then newest first.
SolveLogIds sorted_ids(ConnectionPool& connections, SQLite::Database& db, const SolveLogFilter& filter,
                       const SolveLogOrder& order, const SolveLogStore::Tuning& tuning) {
    if (order.column == SolveColumn::TIME) {
        if (std::optional<KeyIdPairs> pairs = final_times_in_parts(connections, db, filter, tuning)) {
            SolveLogIds ids;
            ids.reserve(pairs->size());
            Listing<std::int64_t> no_nulls;
            place_integer_keys(*pairs, no_nulls, order.descending, ids);
            return ids;
        }
    }
    Sql sql;
    sql << "SELECT (" << sort_key(order.column).sql << "), id FROM solves";
    bool open = false;
    append_filter(sql, filter, holds_most_of_the_file(db, filter), false, open);
    // In id order, which the table and every filter index give without a sort.
    sql << " ORDER BY id";
    RawStatement q(db, sql.text());
    sql.bind(q);
    Listing<ListedRow> rows;
    Listing<char> arena;
    // Scrambles are nearly all distinct and long: they keep only their first
    // 24 bytes, which order all but a few, and the few are read again
    // (settle_long_ties). Their whole texts were most of a million rows'
    // memory, and fresh memory is what a listing spends most time on.
    const bool prefix_only = order.column == SolveColumn::SCRAMBLE;
    {
        // Room for every row the file could hold, asked for before the first:
        // growing to a million rows copied them several times over and faulted
        // in each fresh block. Room never written costs no memory.
        SQLite::Statement ends(db, "SELECT (SELECT MIN(id) FROM solves), (SELECT MAX(id) FROM solves)");
        if (ends.executeStep() && !ends.getColumn(0).isNull()) {
            const std::int64_t span = ends.getColumn(1).getInt64() - ends.getColumn(0).getInt64() + 1;
            const auto room = static_cast<std::size_t>(std::clamp<std::int64_t>(span, 0, MAX_RESERVED_ROWS));
            rows.reserve(room);
            if (sort_key(order.column).nullable && order.column != SolveColumn::STATUS &&
                order.column != SolveColumn::CUBE && !prefix_only)
                arena.reserve(room * TEXT_BYTES_GUESS);
        }
    }
    bool integers = true;  // every key an integer or NULL
    bool reals = true;     // every key a real or NULL
    bool texts_only = true;  // every key a text or NULL
    // While every key is an integer or NULL (times, statuses, sizes), the rows
    // go straight into the pairs they are placed by: a listed row per solve
    // first cost a million rows 40 bytes of fresh memory each.
    bool direct = true;
    KeyIdPairs direct_keys;
    Listing<std::int64_t> direct_nulls;
    direct_keys.reserve(rows.capacity());
    while (q.step()) {
        const int type = q.type(0);
        if (direct) {
            if (type == SQLITE_INTEGER) {
                direct_keys.emplace_back(q.int64(0), q.int64(1));
                continue;
            }
            if (type == SQLITE_NULL) {
                direct_nulls.push_back(q.int64(1));
                continue;
            }
            // A key of another type: the rows so far join the listed rows
            // (the NULLs after the others, which every order below sets apart).
            direct = false;
            for (const auto& [key, id] : direct_keys) {
                ListedRow r{};
                r.id = id;
                r.rank = 1;
                r.integer = key;
                rows.push_back(r);
            }
            for (const std::int64_t id : direct_nulls) {
                ListedRow r{};
                r.id = id;
                rows.push_back(r);
            }
            if (!direct_keys.empty()) {
                reals = false;
                texts_only = false;
            }
            direct_keys = {};
            direct_nulls = {};
        }
        ListedRow r{};
        r.id = q.int64(1);
        switch (type) {
        case SQLITE_NULL: r.rank = 0; break;
        case SQLITE_INTEGER:
            r.rank = 1;
            r.integer = q.int64(0);
            reals = false;
            texts_only = false;
            break;
        case SQLITE_FLOAT:
            r.rank = 2;
            r.real = q.real(0);
            integers = false;
            texts_only = false;
            break;
        default: {
            const std::string_view text = q.text(0);
            r.rank = 3;
            r.text_size = static_cast<std::uint32_t>(text.size());
            r.prefix[0] = text_prefix(text, 0);
            r.prefix[1] = text_prefix(text, 8);
            if (prefix_only) {
                r.third_prefix = text_prefix(text, 16);
            } else {
                r.text_at = arena.size();
                arena.insert(arena.end(), text.begin(), text.end());
            }
            integers = false;
            reals = false;
            break;
        }
        }
        rows.push_back(r);
    }
    const bool descending = order.descending;
    SolveLogIds ids;
    auto place_integers = [&](KeyIdPairs& by_integer, Listing<std::int64_t>& nulls) {
        place_integer_keys(by_integer, nulls, descending, ids);
    };
    if (direct) {
        ids.reserve(direct_keys.size() + direct_nulls.size());
        place_integers(direct_keys, direct_nulls);
        return ids;
    }
    ids.reserve(rows.size());
    if (texts_only && !integers && !prefix_only) {
        Listing<ListedRow> keyed;
        Listing<std::int64_t> nulls;
        for (const ListedRow& r : rows) {
            if (r.rank == 0) nulls.push_back(r.id);
            else keyed.push_back(r);
        }
        const Listing<std::uint32_t> ranks = text_ranks(keyed, arena.data());
        if (!ranks.empty() || keyed.empty()) {
            // Few distinct texts: their ranks are the keys.
            for (std::size_t i = 0; i < keyed.size(); ++i) {
                rows[i].rank = 1;
                rows[i].integer = ranks[i];
                rows[i].id = keyed[i].id;
            }
            for (std::size_t i = 0; i < nulls.size(); ++i) {
                rows[keyed.size() + i].rank = 0;
                rows[keyed.size() + i].id = nulls[i];
            }
            integers = true;
        }
    }
    if (integers || reals) {
        // One type of key: NULLs (first ascending, last descending, newest
        // first among them) apart, the rest sorted as plain pairs.
        Listing<std::int64_t> nulls;
        KeyIdPairs by_integer;
        Listing<std::pair<double, std::int64_t>> by_real;
        for (const ListedRow& r : rows) {
            if (r.rank == 0)
                nulls.push_back(r.id);
            else if (integers)
                by_integer.emplace_back(r.integer, r.id);
            else
                by_real.emplace_back(r.real, r.id);
        }
        rows = {};
        if (integers) {
            place_integers(by_integer, nulls);
            return ids;
        }
        std::sort(nulls.begin(), nulls.end(), std::greater<>());
        if (!descending) ids.insert(ids.end(), nulls.begin(), nulls.end());
        sort_pairs(by_real, descending);
        for (const auto& p : by_real) ids.push_back(p.second);
        if (descending) ids.insert(ids.end(), nulls.begin(), nulls.end());
        return ids;
    }
    const char* texts = prefix_only ? nullptr : arena.data();
    sort_in_parts(rows.begin(), rows.end(), [texts, descending](const ListedRow& a, const ListedRow& b) {
        int c = compare_listed(a, b, texts);
        if (descending) c = -c;
        if (c != 0) return c < 0;
        return a.id > b.id;
    });
    if (prefix_only) settle_long_ties(db, rows, order);
    for (const ListedRow& r : rows) ids.push_back(r.id);
    return ids;
}

// ---- A filter's list along the key's own index.
//
// Under a filter that holds a good part of the file, reading each row's key
// means reading the table itself: a million solves' rows, then a sort. A key
// with an index of its own is instead listed by walking that index from end to
// end (it holds the key and the id, so no row of the table is read) and keeping
// the ids of the filter, taken first from the filter's own index into a bitmap.
// The walk comes in SQLite's own order of the keys, so nothing is sorted.

// Below this share of the ids' span, the filter's rows are fewer than the
// index walk would visit in vain, and the filter's rows are read and sorted.
constexpr double KEY_WALK_SHARE = 0.1;

// The ids of the filter (every id without one) as bits, read without an
// ORDER BY, so that SQLite reads them from the smallest index that holds them
// rather than walking the table for their order; nothing when the file's ids
// spread too wide for the bits.
std::optional<IdBitmap> filter_bitmap(SQLite::Database& db, const SolveLogFilter& filter,
                                      const std::pair<std::int64_t, std::int64_t>& bounds) {
    const std::int64_t span = bounds.second - bounds.first + 1;
    if (span > IdBitmap::MAX_SPAN) return std::nullopt;
    IdBitmap ids(bounds.first, span);
    Sql sql;
    sql << "SELECT id FROM solves";
    bool open = false;
    append_filter(sql, filter, false, false, open);
    RawStatement q(db, sql.text());
    sql.bind(q);
    while (q.step()) ids.insert(q.int64(0));
    return ids;
}

// The ids of the filter in the order's list, or nothing when the filter holds
// too small a part of the file (or its ids spread too wide) for the walk.
std::optional<SolveLogIds> ids_along_key_index(SQLite::Database& db, const SolveLogFilter& filter,
                                               const SolveLogOrder& order) {
    const auto bounds = solve_id_bounds(db);
    if (!bounds) return SolveLogIds{};
    // 1. The filter's ids, from the filter's index alone.
    const std::optional<IdBitmap> in_filter = filter_bitmap(db, filter, *bounds);
    if (!in_filter) return std::nullopt;
    const std::int64_t count = in_filter->count();
    if (count == 0) return SolveLogIds{};
    const std::int64_t span = bounds->second - bounds->first + 1;
    if (static_cast<double>(count) < KEY_WALK_SHARE * static_cast<double>(span)) return std::nullopt;

    // 2. The key's index from end to end. Descending, SQLite walks it
    // backwards, which lists equal keys newest first as the log does;
    // ascending, it walks forwards and each run of equal keys is turned round.
    const std::string key = std::string("(") + sort_key(order.column).sql + ")";
    const char* direction = order.descending ? " DESC" : " ASC";
    RawStatement q(db, "SELECT " + key + ", id FROM solves ORDER BY " + key + direction + ", id" + direction);
    SolveLogIds ids;
    ids.reserve(static_cast<std::size_t>(count));
    SolveLogValue run_key;
    std::size_t run_start = 0;
    auto key_of_row = [&]() -> KeyView {
        switch (q.type(0)) {
        case SQLITE_NULL: return std::monostate{};
        case SQLITE_INTEGER: return q.int64(0);
        case SQLITE_FLOAT: return q.real(0);
        default: return q.text(0);
        }
    };
    while (q.step()) {
        const std::int64_t id = q.int64(1);
        if (!in_filter->contains(id)) continue;
        if (!order.descending) {
            const KeyView k = key_of_row();
            if (ids.empty() || compare_keys(k, view_of(run_key)) != 0) {
                std::reverse(ids.begin() + static_cast<std::ptrdiff_t>(run_start), ids.end());
                run_start = ids.size();
                run_key = read_value(q, 0);
            }
        }
        ids.push_back(id);
    }
    if (!order.descending) std::reverse(ids.begin() + static_cast<std::ptrdiff_t>(run_start), ids.end());
    return ids;
}

// Keys with an index of their own are walked in order over the whole file;
// any other key, and every key but the id under a filter, is listed whole.
bool lists_whole(const SolveLogFilter& filter, const SolveLogOrder& order) {
    return !is_id_key(order) && (has_any_filter(filter) || !sort_key(order.column).indexed);
}

// The anchors of an id-key index over `count` ids, which `walk` hands over in
// the order's direction: the stride that the doubling of the ordered read
// (SolveLogStore::index) ends with, and the same anchors.
template <typename Walk>
void place_id_anchors(SolveLogIndex& index, std::int64_t count, std::size_t max_anchors, Walk&& walk) {
    index.count = count;
    const auto anchors_at = [&](std::int64_t stride) { return (count + stride - 1) / stride; };
    while (anchors_at(index.stride) > static_cast<std::int64_t>(max_anchors)) index.stride *= 2;
    index.anchors.reserve(static_cast<std::size_t>(anchors_at(index.stride)));
    std::int64_t position = 0;
    std::int64_t last_id = 0;
    walk([&](std::int64_t id) {
        if (position++ % index.stride == 0) index.anchors.push_back({SolveLogValue(id), id});
        last_id = id;
    });
    if (count > 0) index.last = {SolveLogValue(last_id), last_id};
}

}  // namespace

SolveLogStore::SolveLogStore(ConnectionPool& connections, Tuning tuning) : _connections(connections), _tuning(tuning) {
    _tuning.stride = std::max<std::int64_t>(1, _tuning.stride);
    _tuning.max_anchors = std::max<std::size_t>(2, _tuning.max_anchors);
}

SolveLogIndex SolveLogStore::index(const SolveLogFilter& filter, const SolveLogOrder& order) {
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        SolveLogIndex index;
        index.filter = filter;
        index.order = order;
        index.stride = _tuning.stride;

        if (lists_whole(filter, order)) {
            index.plan = SolveLogPlan::ID_LIST;
            std::optional<SolveLogIds> walked;
            if (sort_key(order.column).indexed) walked = ids_along_key_index(db, filter, order);
            index.ids = walked ? std::move(*walked) : sorted_ids(_connections, db, filter, order, _tuning);
            index.count = static_cast<std::int64_t>(index.ids.size());
            return index;
        }

        index.plan = SolveLogPlan::KEY_RANGE;
        if (is_id_key(order) && !has_any_filter(filter)) {
            // Every id, in id order: the bits of an index of the file rather
            // than a walk of the table, whose pages hold whole rows.
            const auto bounds = solve_id_bounds(db);
            if (!bounds) return index;
            if (const std::optional<IdBitmap> ids = filter_bitmap(db, filter, *bounds)) {
                place_id_anchors(index, ids->count(), _tuning.max_anchors,
                                 [&](auto&& visit) { ids->for_each(order.descending, visit); });
                return index;
            }
        }

        // The id key is answered in order by the filter's index or the table
        // itself, another key by its own index over the whole file.
        // Ascending, the list has each key's rows newest first, which no walk
        // of an index on (key, id) gives: SQLite sorted every run of equal
        // keys on the way (most of a million rows for a status). The index is
        // walked forwards instead, and each run's ids are held and counted
        // from its end.
        const bool turn_runs = !is_id_key(order) && !order.descending;
        const KeyText key(order, true);
        Sql sql;
        sql << "SELECT " << key.e() << ", id FROM solves";
        bool open = false;
        append_filter(sql, filter, false, false, open);
        sql << (turn_runs ? " ORDER BY " + key.e() + " ASC, id ASC" : key.order_by());
        RawStatement q(db, sql.text());
        sql.bind(q);
        std::int64_t position = 0;
        std::int64_t last_id = 0;
        auto place = [&](const auto& key_value, std::int64_t id) {
            last_id = id;
            if (position % index.stride == 0) {
                index.anchors.push_back({key_value(), id});
                if (index.anchors.size() > _tuning.max_anchors) {
                    // Keep the anchors at multiples of the doubled stride.
                    std::size_t kept = 0;
                    for (std::size_t i = 0; i < index.anchors.size(); i += 2, ++kept)
                        if (i != kept) index.anchors[kept] = std::move(index.anchors[i]);
                    index.anchors.resize(kept);
                    index.stride *= 2;
                }
            }
            ++position;
        };
        if (turn_runs) {
            SolveLogValue run_key;
            Listing<std::int64_t> run_ids;
            auto flush = [&] {
                for (std::size_t i = run_ids.size(); i-- > 0;) place([&] { return run_key; }, run_ids[i]);
                run_ids.clear();
            };
            while (q.step()) {
                KeyView k;
                switch (q.type(0)) {
                case SQLITE_NULL: k = std::monostate{}; break;
                case SQLITE_INTEGER: k = q.int64(0); break;
                case SQLITE_FLOAT: k = q.real(0); break;
                default: k = q.text(0); break;
                }
                if (run_ids.empty() || compare_keys(k, view_of(run_key)) != 0) {
                    flush();
                    run_key = read_value(q, 0);
                }
                run_ids.push_back(q.int64(1));
            }
            flush();
            index.count = position;
            if (position > 0) index.last = {run_key, last_id};
            index.plan = SolveLogPlan::KEY_RANGE;
            return index;
        }
        while (q.step()) place([&] { return read_value(q, 0); }, q.int64(1));
        index.count = position;
        if (position > 0) {
            // The key of the last row, read again by its id rather than copied
            // from every row on the way.
            SQLite::Statement last(db, "SELECT " + std::string(sort_key(order.column).sql) + " FROM solves WHERE id = ?");
            last.bind(1, last_id);
            if (!last.executeStep()) throw DbError("the last solve of the log vanished while it was counted");
            index.last = {read_value(last.getColumn(0)), last_id};
        }

        index.plan = SolveLogPlan::KEY_RANGE;
        return index;
    });
}

SolveLogIndex SolveLogStore::index_of_ids(const SolveLogFilter& filter, const SolveLogOrder& order,
                                          std::span<const std::int64_t> ids) {
    if (!is_id_key(order)) return index(filter, order);
    SolveLogIndex index;
    index.filter = filter;
    index.order = order;
    index.stride = _tuning.stride;
    index.plan = SolveLogPlan::KEY_RANGE;
    place_id_anchors(index, static_cast<std::int64_t>(ids.size()), _tuning.max_anchors, [&](auto&& visit) {
        if (order.descending)
            for (auto it = ids.rbegin(); it != ids.rend(); ++it) visit(*it);
        else
            for (const std::int64_t id : ids) visit(id);
    });
    return index;
}

std::vector<SolveData> SolveLogStore::page(const SolveLogIndex& index, std::int64_t first_row, std::int64_t count) {
    first_row = std::max<std::int64_t>(first_row, 0);
    count = std::min(count, index.count - first_row);
    if (count <= 0) return {};
    if (index.plan == SolveLogPlan::ID_LIST) {
        return rethrow_as_db_error([&] {
            const auto first = index.ids.begin() + static_cast<std::ptrdiff_t>(first_row);
            const std::vector<std::int64_t> page_ids(first, first + static_cast<std::ptrdiff_t>(count));
            Sql sql;
            sql << SOLVE_COLUMNS << " WHERE id IN (";
            for (std::size_t i = 0; i < page_ids.size(); ++i) {
                if (i) sql << ",";
                sql.value(page_ids[i]);
            }
            sql << ")";
            SQLite::Statement q(_connections.get(), sql.text());
            sql.bind(q);
            std::unordered_map<std::int64_t, SolveData> by_id;
            while (q.executeStep()) {
                SolveData s = solve_from_row(q);
                by_id.emplace(*s.id, std::move(s));
            }
            // In list order; a solve deleted since the list was made is left out.
            std::vector<SolveData> out;
            out.reserve(page_ids.size());
            for (const std::int64_t id : page_ids) {
                const auto it = by_id.find(id);
                if (it != by_id.end()) out.push_back(std::move(it->second));
            }
            return out;
        });
    }
    if (index.anchors.empty()) return {};
    return rethrow_as_db_error([&] {
        const KeyText key = key_text(index);
        const Stretch stretch = stretch_of(index, first_row, count);
        Sql sql;
        sql << SOLVE_COLUMNS;
        append_stretch_where(sql, index, key, stretch);
        sql << key.order_by() << " LIMIT ";
        sql.value(count);
        sql << " OFFSET ";
        sql.value(stretch.skip);
        SQLite::Statement q(_connections.get(), sql.text());
        sql.bind(q);
        std::vector<SolveData> out;
        out.reserve(static_cast<std::size_t>(count));
        while (q.executeStep()) out.push_back(solve_from_row(q));
        return out;
    });
}

std::vector<std::int64_t> SolveLogStore::ids_at_rows(const SolveLogIndex& index,
                                                     const std::vector<std::int64_t>& rows) {
    std::vector<std::int64_t> wanted;
    for (const std::int64_t r : rows)
        if (r >= 0 && r < index.count) wanted.push_back(r);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (index.plan == SolveLogPlan::ID_LIST) {
        std::vector<std::int64_t> out;
        out.reserve(wanted.size());
        for (const std::int64_t r : wanted) out.push_back(index.ids[static_cast<std::size_t>(r)]);
        return out;
    }
    if (wanted.empty() || index.anchors.empty()) return {};
    return rethrow_as_db_error([&] {
        const std::int64_t low = wanted.front();
        const std::int64_t span = wanted.back() - low + 1;
        const KeyText key = key_text(index);
        const Stretch stretch = stretch_of(index, low, span);
        Sql sql;
        sql << "SELECT id FROM solves";
        append_stretch_where(sql, index, key, stretch);
        sql << key.order_by() << " LIMIT ";
        sql.value(span);
        sql << " OFFSET ";
        sql.value(stretch.skip);
        SQLite::Statement q(_connections.get(), sql.text());
        sql.bind(q);
        std::vector<std::int64_t> out;
        out.reserve(wanted.size());
        std::size_t next = 0;
        for (std::int64_t row = low; next < wanted.size() && q.executeStep(); ++row) {
            if (row != wanted[next]) continue;
            out.push_back(q.getColumn(0).getInt64());
            ++next;
        }
        return out;
    });
}

std::vector<SolveLogRow> SolveLogStore::find_rows(const SolveLogIndex& index, const std::vector<std::int64_t>& ids) {
    std::vector<std::int64_t> wanted = ids;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.empty()) return {};
    if (index.plan == SolveLogPlan::ID_LIST) {
        // One pass over the list; its rows are already those of the filter.
        const std::unordered_set<std::int64_t> sought(wanted.begin(), wanted.end());
        std::vector<SolveLogRow> out;
        out.reserve(wanted.size());
        for (std::size_t row = 0; row < index.ids.size() && out.size() < wanted.size(); ++row)
            if (sought.count(index.ids[row])) out.push_back({static_cast<std::int64_t>(row), index.ids[row]});
        return out;
    }
    if (index.anchors.empty()) return {};
    return rethrow_as_db_error([&] {
        SQLite::Database& db = _connections.get();
        const std::size_t limit = bound_value_limit(db);

        // 1. The key of each id under the filter, read by id.
        std::vector<SolveLogAnchor> found;
        const KeyText bare(index.order, true);
        const std::size_t chunk = limit > 16 ? limit - 8 : 8;
        for (std::size_t start = 0; start < wanted.size(); start += chunk) {
            const std::size_t n = std::min(chunk, wanted.size() - start);
            Sql sql;
            sql << "SELECT " << bare.e() << ", id FROM solves";
            bool open = false;
            append_filter(sql, index.filter, true, true, open);
            append_and(sql, open);
            sql << "id IN (";
            for (std::size_t i = 0; i < n; ++i) {
                if (i) sql << ",";
                sql.value(wanted[start + i]);
            }
            sql << ")";
            SQLite::Statement q(db, sql.text());
            sql.bind(q);
            while (q.executeStep()) found.push_back({read_value(q.getColumn(0)), q.getColumn(1).getInt64()});
        }
        if (found.empty()) return std::vector<SolveLogRow>{};

        // 2. The segment (the rows from one anchor to the next) of each, and in
        // each segment the wanted row listed last: the rows up to it are all
        // that need numbering.
        auto before = [&](const SolveLogAnchor& a, const SolveLogAnchor& b) { return listed_before(index.order, a, b); };
        std::map<std::size_t, SolveLogAnchor> segment_end;
        for (const SolveLogAnchor& f : found) {
            const auto it = std::upper_bound(index.anchors.begin(), index.anchors.end(), f, before);
            const std::size_t seg = it == index.anchors.begin() ? 0 : static_cast<std::size_t>(it - index.anchors.begin() - 1);
            auto [slot, fresh] = segment_end.try_emplace(seg, f);
            if (!fresh && before(slot->second, f)) slot->second = f;
        }

        // 3. The numbers, from one statement (split only past the bound-value
        // limit). Walking the key's index: ROW_NUMBER() over the rows of the
        // segments, counted from each segment's anchor, so that a number is a
        // row of the whole list once the anchor's row is added; the ids to keep
        // are bound too when they fit.
        std::vector<SolveLogRow> out;
        auto run_statement = [&](Sql& sql, std::size_t values, const std::vector<std::int64_t>& run_first_row) {
            const bool bind_ids = values + wanted.size() <= limit;
            if (bind_ids) {
                sql << " WHERE id IN (";
                for (std::size_t i = 0; i < found.size(); ++i) {
                    if (i) sql << ",";
                    sql.value(found[i].id);
                }
                sql << ")";
            }
            std::unordered_set<std::int64_t> keep;
            if (!bind_ids)
                for (const SolveLogAnchor& f : found) keep.insert(f.id);
            SQLite::Statement q(db, sql.text());
            sql.bind(q);
            while (q.executeStep()) {
                const std::int64_t id = q.getColumn(0).getInt64();
                if (!bind_ids && !keep.count(id)) continue;
                const auto run = static_cast<std::size_t>(q.getColumn(1).getInt64());
                out.push_back({run_first_row.at(run) + q.getColumn(2).getInt64(), id});
            }
        };
        const std::string window = std::string("SELECT id, run, n FROM (SELECT id, run, ROW_NUMBER() OVER (PARTITION BY "
                                               "run ORDER BY k") +
                                   (index.order.descending ? " DESC" : " ASC") + ", id DESC) - 1 AS n FROM (";

        {
            // Each segment is a row of a VALUES table, and each part of its
            // range a join that walks the key's index from that row's bounds:
            // (a) the anchor's key from the anchor on, (b) the keys strictly
            // between, (c) the last wanted row's key up to that row. A segment
            // that stays in one key is (a) bounded by the last id.
            const bool id_key = is_id_key(index.order);
            const char* e = sort_key(index.order.column).sql;
            const std::string k = id_key ? std::string("id") : "(" + std::string(e) + ")";
            const std::string from = " FROM r CROSS JOIN solves ON ";
            std::vector<std::string> arms;
            if (id_key) {
                arms.push_back(index.order.descending ? "id <= r.ai AND id >= r.bi" : "id >= r.ai AND id <= r.bi");
            } else {
                arms.push_back("r.same = 0 AND " + k + " IS r.ak AND id <= r.ai");
                arms.push_back("r.same = 1 AND " + k + " IS r.ak AND id <= r.ai AND id >= r.bi");
                arms.push_back(k + " > r.lo AND " + k + " < r.hi");
                if (sort_key(index.order.column).nullable) arms.push_back("r.lo IS NULL AND " + k + " < r.hi");
                arms.push_back("r.same = 0 AND " + k + " IS r.bk AND id >= r.bi");
            }
            const std::size_t filter_values = 4 * arms.size();
            std::vector<std::pair<std::size_t, SolveLogAnchor>> segments(segment_end.begin(), segment_end.end());
            std::size_t first_segment = 0;
            while (first_segment < segments.size()) {
                // Eight values for each segment's row.
                const std::size_t fit = limit > filter_values + 16 ? (limit - filter_values - 8) / 8 : 1;
                const std::size_t end_segment = std::min(segments.size(), first_segment + std::max<std::size_t>(1, fit));
                Sql sql;
                sql << "WITH r(run, ak, ai, lo, hi, bk, bi, same) AS (VALUES ";
                std::vector<std::int64_t> run_first_row;
                for (std::size_t i = first_segment; i < end_segment; ++i) {
                    const SolveLogAnchor& a = index.anchors[segments[i].first];
                    const SolveLogAnchor& b = segments[i].second;
                    const bool same = !id_key && compare_values(a.key, b.key) == 0;
                    const bool desc = index.order.descending;
                    const SolveLogValue& low = desc ? b.key : a.key;
                    const SolveLogValue& high = desc ? a.key : b.key;
                    sql << (i == first_segment ? "(" : ", (");
                    sql.value(static_cast<std::int64_t>(i - first_segment));
                    for (const SolveLogValue& v : {a.key, SolveLogValue(a.id), low, high, b.key, SolveLogValue(b.id),
                                                   SolveLogValue(std::int64_t{same ? 1 : 0})}) {
                        sql << ", ";
                        sql.value(v);
                    }
                    sql << ")";
                    run_first_row.push_back(static_cast<std::int64_t>(segments[i].first) * index.stride);
                }
                sql << ") " << window;
                for (std::size_t i = 0; i < arms.size(); ++i) {
                    if (i) sql << " UNION ALL ";
                    sql << "SELECT r.run AS run, " << k << " AS k, id" << from << arms[i];
                    bool open = true;  // the join's ON clause reads as the first condition
                    append_filter(sql, index.filter, !id_key, index.order.column != SolveColumn::DATE, open);
                }
                sql << "))";
                run_statement(sql, sql.value_count(), run_first_row);
                first_segment = end_segment;
            }
        }
        std::sort(out.begin(), out.end(), [](const SolveLogRow& a, const SolveLogRow& b) { return a.row < b.row; });
        return out;
    });
}

}  // namespace korvane
