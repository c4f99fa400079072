#include "graphic/replay_import_file.h"

#include "core/bounded_json.h"
#include "core/cube_sizes.h"
#include "graphic/replay_stage_analysis.h"
#include "storage/log_name_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvane {

namespace {

using ordered_json = nlohmann::ordered_json;

// Move times are stored in 32 bits; totals are kept within the same range so that
// spread moves fit too.
constexpr std::int64_t TIME_LIMIT = std::numeric_limits<std::int32_t>::max();

// A fault in one replay, with where in it.
struct RecordFault {
    std::string what;
};

const ordered_json* field(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// An optional text field: absent and null read as nothing.
std::optional<std::string> text_field(const ordered_json& object, const char* key) {
    const ordered_json* v = field(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw RecordFault{std::string(key) + " is not text"};
    return v->get<std::string>();
}

// A time in milliseconds: a whole number, or a fraction rounded to the nearest.
std::int64_t time_value(const ordered_json& v, const std::string& where, bool may_be_negative) {
    std::int64_t ms = 0;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(TIME_LIMIT)) {
            throw RecordFault{where + " is out of range"};
        }
        ms = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(TIME_LIMIT)) {
            throw RecordFault{where + " is out of range"};
        }
        ms = std::llround(d);
    } else {
        throw RecordFault{where + " is not a number"};
    }
    if (ms > TIME_LIMIT || ms < -TIME_LIMIT || (!may_be_negative && ms < 0)) {
        throw RecordFault{where + " is out of range"};
    }
    return ms;
}

std::optional<ParsedReplayMove> read_move(const ordered_json& element, const std::string& where) {
    ParsedReplayMove m;
    m.stage = STAGE_TAG_SOLVE;
    if (element.is_object()) {
        if (const ordered_json* move = field(element, "move")) {
            if (!move->is_string()) throw RecordFault{where + ".move is not text"};
            m.move = move->get<std::string>();
        }
        if (const ordered_json* time = field(element, "time")) {
            m.time = time_value(*time, where + ".time", true);
        } else if (const ordered_json* stamp = field(element, "timestamp")) {
            m.time = time_value(*stamp, where + ".timestamp", true);
        }
        if (const ordered_json* stage = field(element, "stage")) {
            if (!stage->is_string()) throw RecordFault{where + ".stage is not text"};
            m.stage = stage->get<std::string>();
        }
        return m;
    }
    if (element.is_array()) {
        if (element.size() < 2) return std::nullopt;
        if (!element[0].is_string()) throw RecordFault{where + "[0] is not text"};
        m.move = element[0].get<std::string>();
        m.time = time_value(element[1], where + "[1]", true);
        return m;
    }
    if (element.is_string()) {
        m.move = element.get<std::string>();
        return m;
    }
    return std::nullopt;
}

std::vector<StageSplit> read_splits(const ordered_json& record) {
    std::vector<StageSplit> out;
    const ordered_json* list = field(record, "splits");
    if (!list) return out;
    if (!list->is_array()) throw RecordFault{"splits is not a list"};
    for (std::size_t i = 0; i < list->size(); ++i) {
        const ordered_json& e = (*list)[i];
        const std::string where = "splits[" + std::to_string(i) + "]";
        StageSplit s;
        if (e.is_object()) {
            const ordered_json* stage = field(e, "stage");
            const ordered_json* time = field(e, "time");
            if (!stage || !stage->is_string()) throw RecordFault{where + ".stage is not text"};
            if (!time) throw RecordFault{where + ".time is missing"};
            s.stage = stage->get<std::string>();
            s.time = time_value(*time, where + ".time", true);
        } else if (e.is_array() && e.size() >= 2) {
            if (!e[0].is_string()) throw RecordFault{where + "[0] is not text"};
            s.stage = e[0].get<std::string>();
            s.time = time_value(e[1], where + "[1]", true);
        } else {
            throw RecordFault{where + " is not a stage with its time"};
        }
        out.push_back(std::move(s));
    }
    return out;
}

CubeSizeCode read_cube_size(const ordered_json& record) {
    const ordered_json* v = field(record, "cube_size");
    if (!v) return 3;
    if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<std::uint64_t>() > 100)) {
        const long long code = v->get<long long>();
        if (is_valid_cube_size_code(code)) return static_cast<CubeSizeCode>(code);
    }
    throw RecordFault{"cube_size " + v->dump(-1, ' ', false, ordered_json::error_handler_t::replace) +
                      " is not a puzzle size this program has"};
}

ReplayImportRecord convert_record(const ordered_json& record) {
    if (!record.is_object()) throw RecordFault{"it is not an object"};
    ReplayImportRecord out;
    ParsedReplay& r = out.replay;
    const std::optional<std::string> cuber = text_field(record, "cuber_name");
    r.cuber_name = cuber && !cuber->empty() ? *cuber : std::string("Unknown");
    out.display_name = text_field(record, "display_name").value_or("");
    if (const ordered_json* total = field(record, "total_time_ms")) {
        r.total_time_ms = time_value(*total, "total_time_ms", false);
    } else if (const ordered_json* time = field(record, "time_ms")) {
        r.total_time_ms = time_value(*time, "time_ms", false);
    }
    r.competition = text_field(record, "competition").value_or("");
    r.date = text_field(record, "date").value_or("");
    r.scramble = text_field(record, "scramble").value_or("");
    if (const ordered_json* moves = field(record, "moves")) {
        if (!moves->is_array()) throw RecordFault{"moves is not a list"};
        r.moves.reserve(moves->size());
        for (std::size_t i = 0; i < moves->size(); ++i) {
            if (auto m = read_move((*moves)[i], "moves[" + std::to_string(i) + "]")) r.moves.push_back(std::move(*m));
        }
    }
    r.splits = read_splits(record);
    r.cube_size = read_cube_size(record);
    r.session_path = text_field(record, "session_path").value_or("");
    if (const ordered_json* folders = field(record, "session_folders")) {
        if (!folders->is_array()) throw RecordFault{"session_folders is not a list"};
        for (std::size_t i = 0; i < folders->size(); ++i) {
            const ordered_json& name = (*folders)[i];
            if (!name.is_string()) throw RecordFault{"session_folders[" + std::to_string(i) + "] is not text"};
            out.session_names.push_back(name.get<std::string>());
        }
    }
    // A notation this program does not know is read as none, as in files without one.
    const std::optional<std::string> notation = text_field(record, "notation_mode");
    if (notation && (*notation == "wca" || *notation == "sarah")) out.notation_mode = notation;
    r.source = text_field(record, "source").value_or("");
    if (r.cube_size == -1) {
        r.puzzle_type = "square1";
    } else if (r.cube_size == -2) {
        r.puzzle_type = "skewb";
    } else if (r.cube_size == -3) {
        r.puzzle_type = "pyraminx";
    }
    return out;
}

// How a skipped replay is named: its number in the file and, when it has one, its name.
std::string record_title(const ordered_json& record, std::size_t index) {
    std::string title = "Replay " + std::to_string(index + 1);
    if (!record.is_object()) return title;
    for (const char* key : {"display_name", "cuber_name"}) {
        const ordered_json* v = field(record, key);
        if (v && v->is_string() && !v->get_ref<const std::string&>().empty()) {
            return title + " (" + v->get<std::string>() + ")";
        }
    }
    return title;
}

}  // namespace

std::optional<ParsedReplayMove> read_import_move(const nlohmann::ordered_json& element) {
    try {
        return read_move(element, "move");
    } catch (const RecordFault& fault) {
        throw ReplayImportError(fault.what);
    }
}

ReplayImportFile read_replay_import_file(std::string_view text) {
    if (text.size() > REPLAY_IMPORT_MAX_BYTES) throw ReplayImportError("the file is too large to be a replay export");
    JsonReadLimits limits;
    limits.max_values = 20'000'000;
    JsonReadResult read = read_bounded_json(text, limits);
    if (!read.value) {
        throw ReplayImportError("not a JSON file (" + read.error + " at byte " + std::to_string(read.offset) + ")");
    }
    const ordered_json& file = *read.value;
    if (!file.is_object()) throw ReplayImportError("the file holds no object of replays");
    const auto replays = file.find("replays");
    if (replays == file.end() || !replays->is_array()) throw ReplayImportError("the file holds no \"replays\" list");

    ReplayImportFile out;
    const auto tree = file.find("tree_structure");
    if (tree != file.end() && tree->is_object()) {
        out.tree_paths = tree->size();
        for (const auto& [path, names] : tree->items()) {
            if (names.is_array()) out.tree_logs += names.size();
        }
    }
    out.replay_count = replays->size();
    out.records.reserve(replays->size());
    for (std::size_t i = 0; i < replays->size(); ++i) {
        const ordered_json& record = (*replays)[i];
        try {
            out.records.push_back(convert_record(record));
        } catch (const RecordFault& fault) {
            out.skipped.push_back(record_title(record, i) + " skipped: " + fault.what);
        }
    }
    return out;
}

std::vector<ReplayMove> retime_import_moves(const std::vector<ParsedReplayMove>& moves, std::int64_t total_ms) {
    std::vector<const ParsedReplayMove*> inspection;
    std::vector<const ParsedReplayMove*> solve;
    for (const ParsedReplayMove& m : moves) (m.is_inspection() ? inspection : solve).push_back(&m);

    std::set<std::int64_t> positive;
    for (const ParsedReplayMove* m : solve) {
        if (m->time > 0) positive.insert(m->time);
    }
    const bool timed = positive.size() >= 2 || (solve.size() == 1 && solve.front()->time > 0);

    std::vector<ReplayMove> out;
    out.reserve(moves.size());
    const auto k = static_cast<std::int64_t>(inspection.size());
    for (std::int64_t i = 0; i < k; ++i) {
        const ParsedReplayMove& m = *inspection[static_cast<std::size_t>(i)];
        out.push_back({m.move, m.time < 0 ? m.time : -(k - i)});
    }
    const auto n = static_cast<std::int64_t>(solve.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const ParsedReplayMove& m = *solve[static_cast<std::size_t>(i)];
        std::int64_t t = m.time;
        if (!timed) t = n == 1 ? total_ms : total_ms * i / (n - 1);
        out.push_back({m.move, t});
    }
    return out;
}

std::string clean_import_name(std::string_view text) { return clean_log_name_part(text); }

std::string import_seconds_text(std::int64_t ms) { return log_seconds_text(ms); }

std::vector<std::string> import_session_names(std::string_view session_path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= session_path.size()) {
        std::size_t end = session_path.find('/', start);
        if (end == std::string_view::npos) end = session_path.size();
        if (end > start) names.emplace_back(session_path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

PreparedImport prepare_import_row(const ReplayImportRecord& record, std::int64_t current_session_id,
                                  double now_seconds) {
    const ParsedReplay& r = record.replay;
    PreparedImport out;
    TimeAttackImportRow& row = out.row;
    row.session_names = record.session_names.empty() ? import_session_names(r.session_path) : record.session_names;
    const bool with_path = !row.session_names.empty();
    const bool anonymous = !with_path && !r.cuber_name;
    const std::string given_name = r.cuber_name && !r.cuber_name->empty() ? *r.cuber_name : std::string("Unknown");

    row.time_ms = r.total_time_ms;
    row.scramble = r.scramble.value_or("");
    row.cube_size = r.cube_size;
    if (row.cube_size == -2) row.notation_mode = record.notation_mode;
    row.date = r.log_timestamp.value_or(now_seconds);
    const std::string source = r.source.value_or("");
    row.source = source.empty() || source == "import" ? std::string("imported") : source;

    if (with_path) {
        row.cuber_name = !record.display_name.empty() ? record.display_name
                                                      : given_name + " - " + import_seconds_text(row.time_ms);
        if (r.competition && !r.competition->empty()) row.competition = r.competition;
    } else {
        std::string name = clean_import_name(given_name);
        if (name.empty()) name = "Unknown";
        if (anonymous) {
            row.session_id = current_session_id;
        } else {
            row.session_names = {name};
            row.cuber_name = name + " - " + import_seconds_text(row.time_ms);
            if (r.competition) {
                std::string competition = clean_import_name(*r.competition);
                if (!competition.empty()) row.competition = std::move(competition);
            }
        }
        out.duplicate_line = "Skipped duplicate: " + name + " - " + import_seconds_text(row.time_ms);
    }

    // Without a folder and without a total there is nothing to spread over: every
    // move keeps 0, as pasted text without times has it.
    if (!with_path && row.time_ms <= 0) {
        row.moves.reserve(r.moves.size());
        for (const ParsedReplayMove& m : r.moves) row.moves.push_back({m.move, 0});
    } else {
        row.moves = retime_import_moves(r.moves, row.time_ms);
    }

    row.splits = r.splits;
    if (row.cube_size == 3 && !row.moves.empty() && !row.scramble.empty()) {
        std::vector<StageSplit> found = analyze_replay_for_method(row.scramble, row.moves);
        if (!found.empty()) row.splits = std::move(found);
    }
    return out;
}

}  // namespace korvane
